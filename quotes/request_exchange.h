// The one step through which the quote task asks the service anything: the
// request is shown in the status box, sent, and its reply gathered up to the
// service's end-of-page mark. Around that step sit the retry forms every
// request follows and the run-status messages handed back when the task
// stops early. The passes build the requests and read the replies.
#ifndef QM_QUOTES_REQUEST_EXCHANGE_H_
#define QM_QUOTES_REQUEST_EXCHANGE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run.h"
#include "quotes/quote_state.h"

namespace qm {

inline constexpr std::string_view kEndOfPage = "\x1e";  // code 30 ends every reply
inline constexpr double kReplyIdleSeconds = 40;
inline constexpr int16_t kReplyFilterCode = 28;  // codes 28-31 are the service's marks

// ShowStatus(0); "Request: " + shown at row 22, column 9; SetLineWindow(-1);
// sends request + Cr; gathers the reply (line_limit lines, 40 seconds idle,
// filter 28) into task.reply and task.wait_status. Notes a lost carrier in
// task.carrier_lost.
void ExchangeRequest(Run& run, QuoteTask& task, std::string_view request, int16_t line_limit,
                     std::string_view shown);

// The retry forms of the task's requests.
enum class RequestForm : int8_t {
  kEntry = 0,      // database entry: one retry on time-out or line limit
  kItem = 1,       // item request: the same retry
  kOnce = 2,       // no retry
  kNewsEntry = 3,  // "//QMNEWS": no retry, run status left alone
  kHeadline = 4,   // headline request: one retry, run status left alone
};

// Makes request in form. A time-out or line limit (-1, -2) is retried once in
// the forms that retry, shown as retry_shown, or as request + " retry" when
// that is empty. In the first three forms a final WaitStatus other than 1
// becomes task.run_status. True when the reply is complete (WaitStatus 1).
bool MakeRequest(Run& run, QuoteTask& task, std::string_view request, int16_t line_limit,
                 RequestForm form, std::string_view retry_shown = {});

// Sends text + Cr under the task's handler, showing nothing.
void SendText(Run& run, QuoteTask& task, std::string_view text);

// Gathers a reply as ExchangeRequest does, with its own idle time-out and
// without sending or showing anything.
void GatherReply(Run& run, QuoteTask& task, int16_t line_limit, double idle_seconds);

// The message handed back after "xx" for a run status.
const char* RunStatusMessage(int16_t run_status);
// The message for a failure of quotes.dat, by platform code.
const char* FileFailureMessage(int16_t code);

// "xx" and the message for the way the task stopped: a quotes.dat failure
// first, else the run status. Sets AutoRunCount to 0 when the user pressed
// Esc, so that an automated run is not resumed.
std::string HandBackMessage(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_REQUEST_EXCHANGE_H_
