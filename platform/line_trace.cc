/*
 * Turns what happens on the line into one text line per event, stamped with milliseconds and the
 * current step, with secret bytes starred out. The event methods build a payload and pass it to
 * Write, which adds the head and hands the line to sink_. Sent and Received share the password
 * state: a row of "@" received opens the field, and a CR sent or a newly opened line closes it.
 * AddSecret has to come before the bytes it is to hide, since written lines are not revisited.
 * WaitBegins stores the time WaitEnds measures from.
 */
#include "platform/line_trace.h"

#include <cmath>
#include <cstdio>

#include "platform/platform.h"

namespace qm {

namespace {

// The service covers the password's place with at least this many "@"; the
// networks' prompts ("@" alone) are shorter.
constexpr size_t kMaskAtLeast = 6;
// Bounds received_tail_, yet leaves room for a mask that arrives in several pieces with blanks or
// line ends after it.
constexpr size_t kTailKept = 64;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// %g drops trailing zeros: 30.0 gives "30 s" and 2.5 gives "2.5 s".
std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", s);
  return buf;
}

}  // namespace

const char* TraceStepName(TraceStep step) {
  switch (step) {
    case TraceStep::kNone: return "-";
    case TraceStep::kReset: return "reset";
    case TraceStep::kDial: return "dial";
    case TraceStep::kLogon: return "logon";
    case TraceStep::kRequest: return "request";
    case TraceStep::kTerminal: return "terminal";
    case TraceStep::kHangUp: return "hangup";
    case TraceStep::kDisconnect: return "disconnect";
  }
  // Reached only by a value outside the enumerators, which then reads like kNone.
  return "-";
}

// A mask, when given, must be at least as long as bytes, because it is indexed without a check. It
// is tested first, so a masked CR or quote shows as "*" and not as its escape.
std::string TraceEscape(std::string_view bytes, const std::vector<bool>* mask) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Through unsigned char a byte such as 0xE9 prints as \xe9; a negative char would be widened
    // to eight hex digits and overrun buf.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (mask != nullptr && (*mask)[i]) {
      out += '*';
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 27) {
      out += "\\e";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127 || c == '*') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

LineTrace::LineTrace(std::function<void(std::string_view)> sink, std::function<double()> clock,
                     const std::string& wall_start, const std::string& about)
    : sink_(std::move(sink)), clock_(std::move(clock)) {
  // Uses the member, as the parameter clock has been moved from.
  start_ = clock_();
  sink_("# qmlink line trace of " + about + ", begun " + wall_start +
        "; times in milliseconds since then\n");
}

int64_t LineTrace::MsSince(double since) const {
  // Rounds down, so 1.2345 s counts as 1234 ms.
  return static_cast<int64_t>(std::floor(Elapsed(since, clock_()) * 1000.0));
}

void LineTrace::Write(std::string_view kind, const std::string& payload) {
  char head[48];
  // The precision is needed because a string_view need not end in a null. The widths align the
  // columns for the kinds and step names used here, the longest being "hangup" and "disconnect".
  std::snprintf(head, sizeof head, "%8lld %-6.*s %-10s ", static_cast<long long>(MsSince(start_)),
                static_cast<int>(kind.size()), kind.data(), TraceStepName(step_));
  sink_(std::string(head) + payload + "\n");
}

void LineTrace::AddSecret(const std::string& secret) {
  if (secret.empty()) return;
  for (const std::string& s : secrets_) {
    if (s == secret) return;
  }
  secrets_.push_back(secret);
}

std::vector<bool> LineTrace::SecretMask(std::string_view bytes) const {
  std::vector<bool> mask(bytes.size(), false);
  for (const std::string& s : secrets_) {
    // Going on from at + 1 also finds overlapping occurrences: with the secret "aba", all of
    // "ababa" is masked.
    for (size_t at = bytes.find(s); at != std::string_view::npos; at = bytes.find(s, at + 1)) {
      for (size_t k = 0; k < s.size(); ++k) mask[at + k] = true;
    }
  }
  return mask;
}

void LineTrace::Step(TraceStep step) {
  if (step == step_) return;
  // Set before Write, so that the "begins" line already carries the new step.
  step_ = step;
  Write("step", "begins");
}

void LineTrace::Sent(std::string_view bytes) {
  std::vector<bool> mask = SecretMask(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The CR closes the field before the mask is applied, so it stays readable while the bytes
    // before it are starred. The flag outlives the call, which covers a password sent byte by
    // byte.
    if (bytes[i] == '\r') {
      in_password_field_ = false;
    } else if (in_password_field_) {
      mask[i] = true;
    }
  }
  Write("send", Quoted(TraceEscape(bytes, &mask)));
}

void LineTrace::Received(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::vector<bool> mask = SecretMask(bytes);
  Write("recv", Quoted(TraceEscape(bytes, &mask)));
  received_tail_ += bytes;
  if (received_tail_.size() > kTailKept) received_tail_.erase(0, received_tail_.size() - kTailKept);
  // Line ends and blanks after the mask are skipped. For "@@@@@@\r\n" end is 5, and the count
  // stops at 6 when ats passes end, which is just enough to open the field.
  size_t end = received_tail_.find_last_not_of("\r\n ");
  if (end == std::string::npos) return;
  size_t ats = 0;
  while (ats <= end && received_tail_[end - ats] == '@') ++ats;
  if (ats >= kMaskAtLeast) in_password_field_ = true;
}

void LineTrace::HungUp(const std::string& why) { Write("hangup", why); }

void LineTrace::Opened(const std::string& what) {
  // Text from an earlier connection must not complete a mask on the new one. The step, the secrets
  // and the start time carry over.
  received_tail_.clear();
  in_password_field_ = false;
  Write("open", what);
}

void LineTrace::Closed() { Write("close", "the line"); }

void LineTrace::WaitBegins(std::string_view kind, std::string_view expected,
                           std::string_view alternative, double seconds, int32_t line_limit) {
  // There is one start time, so a second wait begun before WaitEnds would replace the first.
  wait_start_ = clock_();
  std::string payload = std::string(kind) + " for " + Quoted(TraceEscape(expected));
  if (!alternative.empty()) payload += " or " + Quoted(TraceEscape(alternative));
  payload += ", " + Seconds(seconds);
  if (line_limit > 0) payload += " idle, at most " + std::to_string(line_limit) + " lines";
  Write("wait", payload);
}

void LineTrace::WaitEnds(int16_t code, std::string_view outcome, size_t bytes) {
  char buf[96];
  // Only the numbers go through the fixed buffer; outcome, whose length is not bounded, is joined
  // as a string.
  std::snprintf(buf, sizeof buf, " (%d) after %lld ms, %zu bytes", code,
                static_cast<long long>(MsSince(wait_start_)), bytes);
  Write("got", std::string(outcome) + buf);
}

void LineTrace::Failure(int16_t code, std::string_view name, const std::string& detail,
                        int16_t repeats, bool repeated) {
  std::string payload = "error " + std::to_string(code) + " (" + std::string(name) + ")";
  if (!detail.empty()) payload += ": " + TraceEscape(detail);
  if (repeats > 0) payload += ", repeat " + std::to_string(repeats);
  // The caller has already decided on the repeat; here it is only recorded.
  payload += repeated ? "; the step is repeated" : "; the step is skipped";
  Write("fail", payload);
}

void LineTrace::Counted(int16_t count, int16_t limit) {
  Write("count", std::to_string(count) + " failures counted (more than " + std::to_string(limit) +
                     " stop the run)");
}

void LineTrace::Note(const std::string& text) { Write("note", TraceEscape(text)); }

}  // namespace qm
