#include "line/wait.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/line_trace.h"
#include "platform/screen.h"
#include "run/last_update.h"

namespace qm {

namespace {

constexpr int16_t kEchoLowCode = 28;

// WaitForText keeps at least this much of the newest text. The dialogues only
// look for short texts, so the bound exists for LastReply: a caller that looks
// at what a long wait brought (a logon banner, a modem's answer) finds the
// latest 64 KiB, far more than a screenful. The buffer is cut back to this size
// only when it has grown to twice the size, so each byte is moved at most once
// on average and a long noisy wait stays linear.
constexpr size_t kWaitTextKeep = 64 * 1024;

// A chattering line would keep SettleLine discarding for ever, and an
// automated run has nobody to press Esc; after this many one-second rounds
// the line is taken as settled.
constexpr int kMaxSettleRounds = 120;

// A reply that grows past this ends its wait as a line limit. No page of the
// service comes near it (the longest, a futures history, is some 20 KiB),
// while a line that streams without CR never reaches the line limit and would
// grow the reply without bound.
constexpr size_t kMaxReplyBytes = 1024 * 1024;

// No single WaitForReply lasts longer than this many times its idle time-out.
// Each chunk restarts the idle time, so a line that drips a byte now and then
// would otherwise hold an unattended run for ever; a real page arrives within
// seconds of its first byte.
constexpr double kMaxReplyIdleTimes = 10;

// Whether text occurs in buf ending beyond position from. Everything before
// from was searched in an earlier round, so only an occurrence that reaches
// into the new part can be new; the len-1 bytes before it catch a text split
// over two chunks. An empty text is never looked for.
bool FoundSince(const std::string& buf, std::string_view text, size_t from) {
  if (text.empty()) return false;
  const size_t overlap = text.size() - 1;
  const size_t start = from > overlap ? from - overlap : 0;
  return buf.find(text, start) != std::string::npos;
}

void ForwardCtrlX(Run& run, const Handler& handler, int16_t& status) {
  RunStep(run.p.errors, handler, [&] { run.p.LineSend(kCtrlX); });
  status = kReplyDone;
}

const char* WaitTextOutcome(int16_t result) {
  switch (result) {
    case kWaitExpected: return "expected";
    case kWaitAlternative: return "alternative";
    case kWaitEsc: return "Esc";
    case kWaitCarrierLost: return "carrier lost";
    default: return "time-out";
  }
}

const char* WaitReplyOutcome(int16_t status) {
  switch (status) {
    case kReplyDone: return "end mark";
    case kReplyLineLimit: return "line limit";
    case kReplyEsc: return "Esc";
    case kReplyCarrierLost: return "carrier lost";
    default: return "idle time-out";
  }
}

void IdleUntil(Run& run, double start, double time_out) {
  run.p.Present();
  run.p.Idle(time_out - ElapsedSince(run.p, start), Wake::kOnInput);
}

// Idles until either time-out measured from its start is up.
void IdleUntilEither(Run& run, double start, double time_out, double first, double bound) {
  run.p.Present();
  const double left =
      std::min(time_out - ElapsedSince(run.p, start), bound - ElapsedSince(run.p, first));
  run.p.Idle(left, Wake::kOnInput);
}

}  // namespace

bool LineHasBytes(Run& run, const Handler& handler) {
  bool waiting = false;
  RunStep(run.p.errors, handler, [&] { waiting = run.p.LineWaiting() > 0; });
  return waiting;
}

std::string ReadWaiting(Run& run, const Handler& handler) {
  std::string chunk;
  RunStep(run.p.errors, handler, [&] { chunk = run.p.LineRead(); });
  return chunk;
}

int16_t WaitForText(Run& run, std::string_view expected, std::string_view alternative,
                    double time_out, int16_t echo) {
  Platform& p = run.p;
  const Handler handler = CommRetryHandler(run);
  run.shared.EscKey = kEsc;
  const size_t keep =
      std::max({kWaitTextKeep, expected.size(), alternative.size(), kNoCarrier.size()});
  if (p.trace != nullptr) p.trace->WaitBegins("text", expected, alternative, time_out, 0);
  const double start = p.Clock();
  int16_t result = kWaitTimeOut;
  std::string buffer;
  while (result == kWaitTimeOut && ElapsedSince(p, start) < time_out) {
    std::string chunk;
    if (LineHasBytes(run, handler)) chunk = ReadWaiting(run, handler);
    const size_t old_size = buffer.size();
    const bool fresh = !chunk.empty();
    if (fresh) {
      buffer += chunk;
      if (echo != 0) Print(p.screen, StripControls(chunk, kEchoLowCode));
    }
    // The later test wins: carrier loss over the alternative over the
    // expected text. Every text holds the empty text, so an empty expected
    // text (the connect text of a direct line) is there on the first round.
    if (expected.empty() || (fresh && FoundSince(buffer, expected, old_size)))
      result = kWaitExpected;
    if (alternative.empty() || (fresh && FoundSince(buffer, alternative, old_size)))
      result = kWaitAlternative;
    if (fresh && FoundSince(buffer, kNoCarrier, old_size)) result = kWaitCarrierLost;
    if (buffer.size() > 2 * keep) buffer.erase(0, buffer.size() - keep);
    const std::string key = p.ReadKey();
    if (key == run.shared.EscKey) result = kWaitEsc;
    if (result == kWaitTimeOut && chunk.empty() && key.empty()) IdleUntil(run, start, time_out);
  }
  if (p.trace != nullptr) p.trace->WaitEnds(result, WaitTextOutcome(result), buffer.size());
  run.shared.LastReply = std::move(buffer);
  return result;
}

void WaitForReply(Run& run, int16_t line_limit, double time_out, std::string_view expected,
                  int16_t& line_count, int16_t& status, std::string& reply, int16_t filter_code) {
  Platform& p = run.p;
  const Handler handler = CommRetryHandler(run);
  const std::string carrier_lost = std::string(kNoCarrier) + run.shared.Cr;
  status = 0;
  line_count = 0;
  reply.clear();
  bool carrier_seen = false;
  if (p.trace != nullptr) p.trace->WaitBegins("reply", expected, "", time_out, line_limit);
  double start = p.Clock();
  const double first = start;
  const double bound = kMaxReplyIdleTimes * time_out;
  auto within_bound = [&] { return ElapsedSince(p, first) < bound; };
  while (status == 0 && ElapsedSince(p, start) < time_out && within_bound()) {
    std::string key = p.ReadKey();
    bool got_text = false;
    // Ctrl-X ends the wait when it is read here too: pressed while the line
    // is quiet it would otherwise be swallowed by this read and never reach
    // the service.
    if (key == kCtrlX) ForwardCtrlX(run, handler, status);
    while (key != kEsc && status == 0 && line_count < line_limit && !carrier_seen &&
           reply.size() < kMaxReplyBytes && within_bound() && LineHasBytes(run, handler)) {
      std::string chunk = StripControls(ReadWaiting(run, handler), filter_code);
      const int32_t lines =
          line_count + static_cast<int32_t>(std::count(chunk.begin(), chunk.end(), '\r'));
      line_count = static_cast<int16_t>(std::min<int32_t>(lines, INT16_MAX));
      const size_t old_size = reply.size();
      reply += chunk;
      // The end mark is looked for in the new chunk only: a long reply stays
      // linear, and a mark split over two chunks is not seen.
      if (!expected.empty() && chunk.find(expected) != std::string::npos) status = kReplyDone;
      carrier_seen = FoundSince(reply, carrier_lost, old_size);

      // The reply keeps the mark; the screen shows it as a blank.
      const size_t mark = chunk.find(kEndOfPage[0]);
      if (mark != std::string::npos) chunk[mark] = ' ';
      Print(p.screen, chunk);
      if (run.shared.KeepWindow == 0 && p.screen.row > 15) {
        SetWindow(p.screen, 3, 17);
        ClearWindow(p.screen);
      }

      key = p.ReadKey();
      if (key == kCtrlX) ForwardCtrlX(run, handler, status);
      start = p.Clock();
      got_text = true;
    }
    // An Esc read in the same round as the end of the reply wins: taken and
    // then dropped for the complete reply, it would be lost, and the user
    // who pressed it would see the run go on.
    if (key == kEsc) {
      status = kReplyEsc;
    } else if (status > 0) {
      status = kReplyDone;
    } else if (line_count >= line_limit || reply.size() >= kMaxReplyBytes) {
      status = kReplyLineLimit;
    } else if (carrier_seen) {
      status = kReplyCarrierLost;
    }
    if (status == 0 && !got_text) IdleUntilEither(run, start, time_out, first, bound);
  }
  if (status == 0) status = kReplyIdle;
  if (p.trace != nullptr) p.trace->WaitEnds(status, WaitReplyOutcome(status), reply.size());
}

std::string StripControls(std::string_view text, int16_t low_code) {
  const auto dropped = [low_code](char c) {
    return static_cast<unsigned char>(c) < low_code && c != '\r';
  };
  // Kept bytes go over a stretch at a time; a page drops little but its LFs.
  std::string out;
  out.reserve(text.size());
  for (auto it = text.begin(); it != text.end();) {
    const auto next = std::find_if(it, text.end(), dropped);
    out.append(it, next);
    if (next == text.end()) break;
    it = next + 1;
  }
  return out;
}

void SettleLine(Run& run, int16_t seconds) {
  Platform& p = run.p;
  const Handler handler = CommRetryHandler(run);
  Pause(p, seconds);
  for (int round = 0; round < kMaxSettleRounds; ++round) {
    // The key is read only while the line chatters, so that a key typed on a
    // quiet line is left for the caller.
    if (!LineHasBytes(run, handler) || p.ReadKey() == kEsc) return;
    ReadWaiting(run, handler);
    Pause(p, 1);
  }
}

Handler CommRetryHandler(Run& run) {
  return [&run](int16_t code, int16_t repeats) {
    // A line that fails every time must not be repeated without end.
    if (code == kErrDeviceIO && repeats < kMaxImmediateRepeats) return Resume::kRetry;
    CountFailure(run.p.errors, run.State<CommFailures>().count);
    return Resume::kNext;
  };
}

Handler CommFailFlagHandler() {
  return [](int16_t /*code*/, int16_t /*repeats*/) { return Resume::kNext; };
}

Handler CommSaveTasksHandler(Run& run, bool ignore_subscript, const std::string& record) {
  return [&run, ignore_subscript, &record](int16_t code, int16_t /*repeats*/) {
    if (ignore_subscript && code == kErrSubscript) return Resume::kNext;
    CommFailures& failures = run.State<CommFailures>();
    if (failures.saved_error != 0) return Resume::kNext;
    Platform& p = run.p;
    try {
      CloseFile(p, kChannelFile);
      // Replaced whole: a stop while it is written leaves the older record,
      // never a cut-off one.
      ReplaceFile(p, LastUpdatePath(run.shared), record);
    } catch (const PlatformError&) {
      // A failure inside the handler has no handler of its own: the record
      // is not saved (the older one stays), so the failure is counted, and
      // the channel is left closed.
      CountFailure(p.errors, failures.count);
      try {
        CloseFile(p, kChannelFile);
      } catch (const PlatformError&) {
      }
    }
    // Set even when the record could not be written: the task ends on it.
    failures.saved_error = code;
    failures.saved_detail = p.errors.last_failure.detail;
    return Resume::kNext;
  };
}

}  // namespace qm
