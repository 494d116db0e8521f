// The history task's request step: the shared request step of line/request.h
// with the task's retry rule (a time-out or a line limit is asked once more,
// shown with " retry"), its reply kept as the task's latest. Every request
// the passes make goes through here.
#ifndef QM_HISTORY_HISTORY_REQUEST_H_
#define QM_HISTORY_HISTORY_REQUEST_H_

#include <cstdint>
#include <string_view>

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// Line limits of the requests.
inline constexpr int16_t kMenuLineLimit = 20;     // database entries, prompt answers
inline constexpr int16_t kQuoteLineLimit = 40;    // quote-history, "//TICKVAULT", "/T"
inline constexpr int16_t kFuturesLineLimit = 25;  // futures requests and their pages
inline constexpr int16_t kIssueLineLimit = 60;    // a TICKVAULT issue and its pages

// No issue's reply runs to more pages than this; a database that keeps
// sending them is taken as a line that never ends (status -2).
inline constexpr int32_t kMaxPagesPerIssue = 5000;

enum class Retry : int8_t {
  kOnce = 0,   // a time-out or line limit is retried once
  kNever = 1,
};

// Sends text (+ Cr) and gathers its reply into task.status and task.reply.
// Returns true when the reply is complete (status 1).
bool SendHistoryRequest(Run& run, HistoryTask& task, std::string_view text, int16_t line_limit,
                        Retry retry);

// Waits for the next page of a reply (nothing sent) into task.status and
// task.reply, as SendHistoryRequest does.
bool AwaitPage(Run& run, HistoryTask& task, int16_t line_limit);

}  // namespace qm

#endif  // QM_HISTORY_HISTORY_REQUEST_H_
