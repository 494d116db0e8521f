/*
 * Reads a recorded trace into calls and plays one of them against the caller's clock. ParseTrace
 * undoes the escapes and groups events into calls; the ReplayPlayer constructor joins a call's
 * sent bytes into one string and turns the other events into steps, each with a count of sent
 * bytes to wait for and a delay. Sent advances that count and compares the bytes, and NextDue and
 * TakeDue use it to release the steps in order. All times passed in must come from one clock.
 */
#include "host/replay/replay.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace qmhost {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Through unsigned char, so that byte 0xe9 prints as "\xe9" and not as a negative number
    // widened to ffffffe9.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool UnescapeTraceText(std::string_view text, std::string& bytes, std::vector<bool>& masked) {
  bytes.clear();
  masked.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool mask = false;
    if (c == '*') {
      // The byte stays '*' and only the mask sets it apart; an asterisk that is to be compared has
      // to be written "\x2a".
      mask = true;
    } else if (c == '\\') {
      if (++i >= text.size()) return false;
      switch (text[i]) {
        case 'r': c = '\r'; break;
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        case 'e': c = 27; break;
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        case 'x': {
          if (i + 2 >= text.size()) return false;
          const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
          if (hi < 0 || lo < 0) return false;
          c = static_cast<char>(hi * 16 + lo);
          i += 2;
          break;
        }
        default: return false;
      }
    }
    bytes += c;
    masked.push_back(mask);
  }
  return true;
}

bool ParseTrace(const std::string& text, std::vector<TracedCall>& calls, std::string& error) {
  calls.clear();
  std::istringstream in(text);
  std::string line;
  bool in_call = false;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    long long ms = 0;
    char kind[16] = {}, step[16] = {};
    int payload = 0;
    // %n stores where the quoted text begins, which is cut from the line whole because it may hold
    // blanks. A line without a number and two words is skipped, not an error.
    if (std::sscanf(line.c_str(), "%lld %15s %15s %n", &ms, kind, step, &payload) < 3) continue;
    const std::string k = kind;
    if (k == "open") {
      calls.emplace_back();
      in_call = true;
      continue;
    }
    if (!in_call) continue;
    if (k == "close") {
      in_call = false;
      continue;
    }
    TracedEvent e{TracedEvent::Kind::kSend, ms, {}, {}};
    if (k == "hangup") {
      e.kind = TracedEvent::Kind::kHangUp;
      calls.back().events.push_back(std::move(e));
      // Lines after a hang-up are skipped until the next "open", so a hang-up is the last event of
      // its call.
      in_call = false;
      continue;
    }
    if (k != "send" && k != "recv") continue;
    e.kind = k == "send" ? TracedEvent::Kind::kSend : TracedEvent::Kind::kRecv;
    std::string_view quoted = std::string_view(line).substr(static_cast<size_t>(payload));
    // A lone quote would be both front and back, hence the size test. The closing quote must end
    // the line, so a trailing blank or carriage return is an error.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"' ||
        !UnescapeTraceText(quoted.substr(1, quoted.size() - 2), e.bytes, e.masked)) {
      error = "line " + std::to_string(number) + ": not a quoted text of bytes";
      return false;
    }
    calls.back().events.push_back(std::move(e));
  }
  if (calls.empty()) {
    error = "no call in the trace (no \"open\" line)";
    return false;
  }
  return true;
}

ReplayPlayer::ReplayPlayer(const TracedCall& call, bool paced) {
  size_t sent = 0;
  int64_t last_ms = -1;  // the later of the last send and the last chunk
  for (const TracedEvent& e : call.events) {
    if (e.kind == TracedEvent::Kind::kSend) {
      sent += e.bytes.size();
      recorded_sent_ += e.bytes;
      recorded_masked_.insert(recorded_masked_.end(), e.masked.begin(), e.masked.end());
    } else {
      // Counts from the latest event before: a send at 1000 ms and chunks at 1500 and 1700 give
      // 0.5 and 0.2 s. The first event gets 0, as does a timestamp that runs back.
      const double delay = paced && last_ms >= 0 ? std::max<int64_t>(0, e.ms - last_ms) / 1000.0 : 0;
      steps_.push_back(Step{sent, delay, e.bytes, e.kind == TracedEvent::Kind::kHangUp});
    }
    last_ms = std::max(last_ms, e.ms);
  }
}

void ReplayPlayer::Sent(std::string_view bytes, double now) {
  for (size_t i = 0; i < bytes.size() && difference_.empty(); ++i) {
    const size_t at = sent_ + i;
    if (at >= recorded_sent_.size()) {
      difference_ = "the program sent more than the trace holds, from byte " +
                    std::to_string(at + 1) + ": \"" + Shown(bytes.substr(i)) + "\"";
    } else if (!recorded_masked_[at] && recorded_sent_[at] != bytes[i]) {
      const size_t from = at >= 10 ? at - 10 : 0;
      difference_ = "byte " + std::to_string(at + 1) + " differs: the program sent \"" +
                    Shown(bytes.substr(i, 1)) + "\" where the trace has \"" +
                    Shown(std::string_view(recorded_sent_).substr(from, at - from + 10)) + "\"";
    }
  }
  // Counts on after a difference too, so later gates still open and the call plays to its end.
  sent_ += bytes.size();
  sends_.emplace_back(sent_, now);
}

double ReplayPlayer::GateTime(size_t gate) const {
  if (gate == 0) return 0;
  // The counts are running totals: with 4 bytes at 1.0 s and 9 at 2.5 s, a gate of 6 opened at
  // 2.5.
  for (const auto& [count, at] : sends_) {
    if (count >= gate) return at;
  }
  return kNever;
}

double ReplayPlayer::NextDue() const {
  if (Done()) return kNever;
  const Step& s = steps_[next_];
  const double gate = GateTime(s.gate);
  if (gate == kNever) return kNever;
  return std::max(gate, last_release_) + s.delay;
}

void ReplayPlayer::TakeDue(double now, std::string& out, bool& hang_up) {
  hang_up = false;
  for (double due = NextDue(); !Done() && due <= now; due = NextDue()) {
    const Step& s = steps_[next_];
    // The due time, not now, is the base for the next step, so late wake-ups do not add up.
    last_release_ = due;
    ++next_;
    if (s.hang_up) {
      hang_up = true;
      return;
    }
    out += s.bytes;
  }
}

}  // namespace qmhost
