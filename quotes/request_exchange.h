// The quote task's requests: the shared request step (line/request.h) with
// the retry forms every request of the task follows, and the run-status
// messages handed back when the task stops early. The passes build the
// requests and read the replies.
#ifndef QM_QUOTES_REQUEST_EXCHANGE_H_
#define QM_QUOTES_REQUEST_EXCHANGE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "line/request.h"
#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

// ShowStatus(0); "Request: " + shown at row 22, column 9; SetLineWindow(-1);
// sends request + Cr; gathers the reply (line_limit lines, 40 seconds idle)
// into task.reply and task.wait_status (SendRequest, line/request.h). Notes a
// lost carrier in task.carrier_lost.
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

// Enters the price database that command names (an entry request, retried
// as command + " retry"). A reply holding "ENTER" puts the service in
// entered (task.database, kNone until then). A complete reply without it
// sets refused as the run status; Esc, a lost carrier, and a line that
// stayed silent or talked past the limit keep the wait's own status: the
// user stopped the run, no reply could have come, or the line failed, and
// the database did not refuse entry.
void EnterDatabase(Run& run, QuoteTask& task, std::string_view command, int16_t line_limit,
                   Database entered, int16_t refused);

// The reply of a wait that the task made without ExchangeRequest, taken
// into task.reply and task.wait_status like the reply of a request.
void TakeReply(QuoteTask& task, Reply reply);

// Put after the reason when no continuation could be saved.
inline constexpr std::string_view kListLost = "; rest of list lost, run it again";

// The message handed back after "xx" for a run status.
const char* RunStatusMessage(int16_t run_status);
// The message for a failure of quotes.dat, by platform code.
const char* FileFailureMessage(int16_t code);

// "xx" and the message for the way the task stopped: a quotes.dat failure
// first (naming the file and the system's reason when known, also on
// standard error), else the run status; for Esc "<Esc> pressed", or the stop
// signal that made it. Sets AutoRunCount to 0 when the user pressed Esc, so
// that an automated run is not resumed; not for a stop signal's Esc. When no continuation record
// describes what quotes.dat holds (ContinuationKept is false), the
// message says instead that the rest of the list was lost and the task must
// be run again: "Retry later" would send the user to a resume that cannot
// come.
std::string HandBackMessage(Run& run, QuoteTask& task);

// The notes of a task that stopped early: HandBackMessage alone when no
// issue was noted; otherwise the entry notes so far (the issues passed over,
// which no continuation lists) and, last, a note on the retrieval as a whole
// (a blank key, code "x") with the message, so that an issue passed over
// before the stop is never dropped for the stop's message.
std::string StopNotes(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_REQUEST_EXCHANGE_H_
