/*
 * Sends a request line and collects the answer into one Reply. SendRequest prepares the screen,
 * then goes through SendText and GatherReply, which can also be called on their own.
 */
#include "line/request.h"

#include <string>

#include "line/status.h"
#include "line/wait.h"
#include "platform/screen.h"

namespace qm {

namespace {
constexpr int kRequestRow = 22;
constexpr int kRequestCol = 9;
}  // namespace

void SendText(Run& run, const Handler& handler, std::string_view text) {
  TraceStepOf(run, TraceStep::kRequest);
  const std::string line = std::string(text) + run.shared.Cr;
  RunStep(run.p.errors, handler, [&] { run.p.LineSend(line); });
}

Reply GatherReply(Run& run, int16_t line_limit, double idle_seconds) {
  Reply reply;
  int16_t line_count = 0;
  WaitForReply(run, line_limit, idle_seconds, kEndOfPage, line_count, reply.status, reply.text,
               kReplyFilterCode);
  reply.carrier_lost = reply.status == kReplyCarrierLost ||
                       reply.text.find(std::string(kNoCarrier) + run.shared.Cr) != std::string::npos;
  return reply;
}

Reply SendRequest(Run& run, const Handler& handler, std::string_view request, int16_t line_limit,
                  std::string_view shown) {
  ShowStatus(run, kStatusBox);
  Locate(run.p.screen, kRequestRow, kRequestCol);
  Print(run.p.screen, "Request: " + std::string(shown));
  // Must follow the printing: ShowStatus left the whole screen as the window, and this confines
  // scrolling to rows 3-17, so the reply does not run over the box with the request in it.
  SetLineWindow(run, kWindowFresh);
  SendText(run, handler, request);
  return GatherReply(run, line_limit, kReplyIdleSeconds);
}

}  // namespace qm
