// The TICKVAULT pass of the history task, the last: the database's menu
// dialogue ("//TICKVAULT", "2" for reports, "/SCROLL" on a fast machine),
// then for each entry the period and range prompts when they change, the
// quote history's split notices for the report's days (split_years.h), the
// issue's symbol, and its report page after page, "Cr" between pages in page
// mode and nothing in scroll mode. Pages are read by tickvault_page.h. An
// idle time-out on an issue's pages re-enters the database once with "/T".
#ifndef QM_HISTORY_TICKVAULT_PASS_H_
#define QM_HISTORY_TICKVAULT_PASS_H_

#include <cstdint>
#include <string>

#include "history/history_state.h"
#include "platform/platform.h"
#include "run/run.h"

namespace qm {

// SpeedThreshold for a BaudCode: "3" 1000, "1" 1500, "2" 2200, any other 0.
int16_t SpeedThresholdFor(const std::string& baud_code);
// The rounds of an empty loop that reads the clock while less than a second
// passes, counted to at most `enough`: the measure only has to tell whether
// it passes the threshold, and a clock that stands still (the fake
// platform's) ends it at `enough` instead of never.
int32_t MeasureLoopsPerSecond(Platform& p, int32_t enough);
// Whether the pages scroll: LoopsPerSecond above SpeedThreshold.
bool ScrollMode(const HistoryTask& task);

// The symbol TICKVAULT knows an issue by, from its type letter and the
// service symbol's first 9 characters without trailing blanks: X "110" IND,
// "111" TRN, "112" UTL, "113" 65, else symbol + ".I"; O "-" + symbol; T "#" +
// symbol; B "/" + symbol; S without a first digit 1 to 8; any other as is.
std::string TickvaultSymbol(char type, const std::string& symbol);

// Runs the pass. A database that cannot be entered notes "t" (the whole
// retrieval's key) and ends the pass. An entry whose splits cannot be asked
// while the quote history is down is not asked for its report: it stays
// pending for the next run. A failed wait for a year's page is handled as a
// failed wait for the report. An idle time-out on an issue's pages
// notes it "C" and re-enters with "/T" once until an issue completes: the
// time-out's error value is cleared, so the pass goes on with the next entry
// (the one that timed out stays pending), and the prompts start afresh.
void RunTickvaultPass(Run& run, HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_TICKVAULT_PASS_H_
