// The block's settings a user sets, as `hub settings` shows them and `hub
// set` changes them: one table of keys, each with what it means, how it is
// shown (the password never: only whether one is stored) and the check a
// new value must pass, the one qmlink's use of it implies.
#ifndef QM_HUB_SETTINGS_H_
#define QM_HUB_SETTINGS_H_

#include <ostream>
#include <string>

#include "hub/block_io.h"
#include "run/shared_block.h"

namespace hub {

inline constexpr const char* kPasswordKey = "Password";

// Prints every setting of block, one a line: name, value, what it means.
void PrintSettings(std::ostream& out, const qm::SharedBlock& block);

// The same as one JSON object, a key a setting: its "value" (null for the
// password, which is never shown) and "meaning" (null when there is none);
// the password's "stored" says whether one is.
Json SettingsJson(const qm::SharedBlock& block);

// Prints the package's Prices setting (prices.h) as PrintSettings prints the
// others: the folder, or that there is none.
void PrintPricesSetting(std::ostream& out, const std::string& folder);

// Checks value (bytes, as the block holds them) for the setting name.
// Returns "" when it may be set, else why not (naming the key).
std::string CheckSetting(const std::string& name, const std::string& value);

}  // namespace hub

#endif  // QM_HUB_SETTINGS_H_
