// What a headless run tells on standard error as it goes, so that whoever
// started it sees it move: one line after each issue of a history run. The
// lines are progress notices (Platform::Tell): none on a terminal's screen,
// none with QMLINK_QUIET=1.
#ifndef QM_NOTES_PROGRESS_H_
#define QM_NOTES_PROGRESS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qm {

// "daily", "weekly", "monthly" for the period letters D, W and M; the
// letter itself for any other.
std::string PeriodWord(char period);

// Tells "qmlink: history 12 of 40, IBM daily": done entries of total, the
// last one done that of name (its trailing blanks dropped) in period.
void TellHistoryProgress(Platform& p, int32_t done, int32_t total, std::string_view name,
                         char period);

}  // namespace qm

#endif  // QM_NOTES_PROGRESS_H_
