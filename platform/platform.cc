/*
 * Measures waits on a clock that restarts at midnight, and ties a platform's trace, messages to
 * the user and screen log together.
 */
#include "platform/platform.h"

#include "platform/line_trace.h"

namespace qm {

double Elapsed(double start, double now) {
  // From 86390 to 5 the difference is -86385, and adding a day gives 15 seconds. Spans of a day or
  // more come back short by whole days.
  double d = now - start;
  // The clock restarts at midnight; a negative difference means it has.
  if (d < 0) d += 86400.0;
  return d;
}

double ElapsedSince(Platform& p, double start) { return Elapsed(start, p.Clock()); }

void AttachTrace(Platform& p, LineTrace* trace) {
  p.trace = trace;
  p.errors.trace = trace;
}

void TellUser(Platform& p, Notice notice, const std::string& line) {
  if (p.trace != nullptr && notice == Notice::kError) p.trace->Note(line);
  p.Tell(notice, line);
}

void DumpScreen(Platform& p) {
  if (p.screen_log == nullptr) return;
  const std::string text = ScreenText(p.screen);
  std::fwrite(text.data(), 1, text.size(), p.screen_log);
  std::fputs("\f\n", p.screen_log);
  std::fflush(p.screen_log);
}

}  // namespace qm
