// Waiting for text on the serial line: the dialogues wait for an expected or
// an alternative text (WaitForText), the retrieval tasks gather a service reply
// up to its end mark (WaitForReply). Received text is collected and searched
// with plain, case-sensitive substring tests, never interpreted as it arrives.
// Every wait blocks in Platform::Idle between rounds and ends on its time-out
// measured across midnight, on Esc and on carrier loss.
#ifndef QM_LINE_WAIT_H_
#define QM_LINE_WAIT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.h"
#include "platform/errors.h"
#include "platform/line_trace.h"

namespace qm {

// Results of WaitForText.
inline constexpr int16_t kWaitExpected = 1;
inline constexpr int16_t kWaitAlternative = -1;
inline constexpr int16_t kWaitEsc = -2;
inline constexpr int16_t kWaitCarrierLost = -4;
inline constexpr int16_t kWaitTimeOut = 0;

// Status codes of WaitForReply.
inline constexpr int16_t kReplyDone = 1;        // expected text, or Ctrl-X passed on
inline constexpr int16_t kReplyIdle = -1;       // no text for TimeOut seconds
inline constexpr int16_t kReplyLineLimit = -2;
inline constexpr int16_t kReplyEsc = -3;
inline constexpr int16_t kReplyCarrierLost = -6;

// Texts the modem, the networks and the service never send: passed as the
// alternative (or both texts) to wait for one text only, or for nothing.
inline constexpr std::string_view kNever1 = "xXxX";
inline constexpr std::string_view kNever2 = "xXxXxOOo";
inline constexpr std::string_view kNever3 = "xXxXo";
inline constexpr std::string_view kNeverExpected = "mmMMmm";
inline constexpr std::string_view kNeverAlternative = "MMmmMMmmM";

// Waits until expected, alternative, "NO CARRIER" or Esc, or time_out seconds.
// An empty expected (or alternative) text is held by every buffer, so it is
// found on the first round: an empty connect text means a direct line with
// nothing to wait for. With echo not 0, shows what arrives (controls below 28
// removed, CR kept). Leaves all that arrived in shared.LastReply. Returns a
// kWait code.
int16_t WaitForText(Run& run, std::string_view expected, std::string_view alternative,
                    double time_out, int16_t echo);

// Gathers a reply until expected arrives in one chunk, line_limit CRs have
// arrived, time_out seconds pass without text, Esc, Ctrl-X (sent on) or
// "NO CARRIER" CR. An Esc read with the chunk that ends the reply ends it as
// Esc: a key read is never dropped. Two bounds keep a line that never ends from holding the
// run or its memory: a reply past 1 MiB ends as a line limit, and the whole
// wait ends as an idle time-out after ten times time_out, however often text
// restarted the idle time. Results in line_count, status (a kReply code) and
// reply. Runs the line under CommRetryHandler.
void WaitForReply(Run& run, int16_t line_limit, double time_out, std::string_view expected,
                  int16_t& line_count, int16_t& status, std::string& reply, int16_t filter_code);

// Text without every character below low_code, except CR.
std::string StripControls(std::string_view text, int16_t low_code);

// Pauses seconds, then discards what arrives until the line is quiet for a
// second or Esc is pressed, giving up after two minutes of unbroken chatter.
// A key is read (and consumed) only while bytes wait.
void SettleLine(Run& run, int16_t seconds);

// Names the dialogue step that the line events from here on belong to, when
// the run is traced.
inline void TraceStepOf(Run& run, TraceStep step) {
  if (run.p.trace != nullptr) run.p.trace->Step(step);
}

// The end-of-page mark that ends every service page (code 30).
inline constexpr std::string_view kEndOfPage = "\x1e";
// What a modem (or the platform, for a line that died) sends when the
// carrier is lost.
inline constexpr std::string_view kNoCarrier = "NO CARRIER";

// Whether bytes wait on the line; a failed count (skipped by handler) counts
// as none.
bool LineHasBytes(Run& run, const Handler& handler);
// All bytes waiting on the line; empty when the read failed and handler
// skipped it.
std::string ReadWaiting(Run& run, const Handler& handler);

// What the communications handlers keep for the run: one failure counter for
// all communications routines, and the code of the first failure that
// CommSaveTasksHandler saved the task list for (0 while none).
struct CommFailures {
  int16_t count = 0;
  int16_t saved_error = 0;
  std::string saved_detail;  // that failure's detail: the path and the reason
};

// Handlers armed by the communications routines and the retrieval tasks.
// CommRetryHandler: repeats a step after a device I/O error, counts and skips
// any other failure (and a device error repeated kMaxImmediateRepeats times).
Handler CommRetryHandler(Run& run);
// Skips the step. (The failure flag it would set has no reader: the steps
// that arm it go on whatever failed.)
Handler CommFailFlagHandler();
// Saves record (which must outlive the handler) as LastUpdatePath (DataPath
// + "lastupdt.dat") once, replacing the file whole (the first failure's code
// goes to CommFailures::saved_error), and skips the step. With ignore_subscript, a
// subscript-out-of-range failure is skipped without saving.
Handler CommSaveTasksHandler(Run& run, bool ignore_subscript, const std::string& record);

}  // namespace qm

#endif  // QM_LINE_WAIT_H_
