// The user's own prices in a run of hub: a folder of CSV files, given by
// --prices or kept as the package's Prices setting, that the service host
// beside hub serves (qmhost --data-dir). Before the line is opened the folder
// is checked by that host (qmhost --check), so that a file it cannot serve
// is named before any call, and the port's line becomes the host with the
// folder, its path passed as one word that no blank, quote or dash in it
// can split or turn into an option.
#ifndef QM_HUB_PRICES_H_
#define QM_HUB_PRICES_H_

#include <string>

#include "hub/block_io.h"
#include "hub/commands.h"

namespace hub {

// hub's own key in the block, beside qmlink's shared values (qmlink keeps
// keys it does not know): the folder, absolute, as bytes in the block's text
// form; absent or "" for none.
inline constexpr const char* kPricesKey = "Prices";

// A check of the folder gives up after this long: nothing may wait for ever.
inline constexpr double kPricesCheckSeconds = 60;

// The package's Prices setting: the folder's path, or "" for none.
std::string PricesSetting(const Json& json);

// The folder a run serves: option (made absolute) when given, else the
// package's setting, else "".
std::string PricesFolder(const std::string& option, const Json& json);

// What `hub set DIR Prices VALUE` stores: VALUE made absolute when it is a
// folder, "" for none. Returns "" when it may be set, else why not.
std::string CheckPricesValue(const std::string& value, std::string& stored);

// Checks folder with the service host beside hub_path (qmhost --check
// --data-dir FOLDER, started without a shell) and makes the line of the
// block's port (com_port) that host serving it. report gets what the host
// said of each file; on failure error says why: the files it cannot serve,
// each with its line, a host that cannot be started or took too long, a port
// whose line the user has set (QMLINK_COM<N>) or that has none of hub's.
[[nodiscard]] bool UsePrices(const std::string& hub_path, const std::string& com_port,
                             const std::string& folder, std::string& report, std::string& error);

// UsePrices for a command of hub: nothing when folder is "", else the host's
// warnings on hub.err and a line naming the folder on hub.out (the whole
// report when show_all is set); false after hub.Fail with the error.
[[nodiscard]] bool ServePrices(Hub& hub, const std::string& com_port, const std::string& folder,
                               bool show_all);

}  // namespace hub

#endif  // QM_HUB_PRICES_H_
