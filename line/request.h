// The one step through which a retrieval task asks the service anything: the
// request is shown in the status box, sent, and its reply gathered up to the
// service's end-of-page mark, a line limit, an idle time-out, Esc or carrier
// loss. The quote and history tasks put their own retry rules around it; the
// reply comes back as one value.
#ifndef QM_LINE_REQUEST_H_
#define QM_LINE_REQUEST_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "run/run.h"

namespace qm {

// Every reply counts its idle time-out from the last chunk received.
inline constexpr double kReplyIdleSeconds = 40;
// Replies keep CR and the codes 28 to 31, the service's marks.
inline constexpr int16_t kReplyFilterCode = 28;

struct Reply {
  int16_t status = 0;         // how the wait ended: a kReply code (line/wait.h)
  std::string text;           // what arrived, controls below 28 removed but CR
  bool carrier_lost = false;  // "NO CARRIER" CR arrived, whatever ended the wait
};

// ShowStatus(0); "Request: " + shown at row 22, column 9; SetLineWindow(-1);
// sends request + Cr under handler; then gathers the reply (GatherReply with
// line_limit and kReplyIdleSeconds).
[[nodiscard]] Reply SendRequest(Run& run, const Handler& handler, std::string_view request,
                                int16_t line_limit, std::string_view shown);

// Sends text + Cr under handler, showing nothing.
void SendText(Run& run, const Handler& handler, std::string_view text);

// Gathers a reply to the end-of-page mark (WaitForReply with filter code 28)
// with its own idle time-out, sending and showing nothing first.
[[nodiscard]] Reply GatherReply(Run& run, int16_t line_limit, double idle_seconds);

}  // namespace qm

#endif  // QM_LINE_REQUEST_H_
