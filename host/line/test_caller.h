// For the host's tests: a caller on one line, on a virtual clock, that sends
// and waits as the program does (reads arrive in chunks of what came by then;
// a wait searches all it read since it began, and the later test wins), plus
// the program's own modem and logon dialogues written out step by step.
#ifndef QM_HOST_TEST_CALLER_H_
#define QM_HOST_TEST_CALLER_H_

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "host/line/line_session.h"

namespace qmhost {

// WaitForText results, as the program names them.
inline constexpr int kExpected = 1;
inline constexpr int kAlternative = -1;
inline constexpr int kCarrierLost = -4;
inline constexpr int kTimeOut = 0;

class TestCaller {
 public:
  explicit TestCaller(HostConfig config = {}, double pace_baud = 0) : config_(std::move(config)) {
    LineOpen(line, &config_, pace_baud);
  }
  // The line keeps a pointer to config_.
  TestCaller(const TestCaller&) = delete;
  TestCaller& operator=(const TestCaller&) = delete;

  // Sends text at the present time.
  void Send(std::string_view text) { LineReceive(line, text, now); }

  // Sends text one character at a time, each spacing seconds after the one
  // before (the first too), as the program sends modem commands.
  void SendSpaced(std::string_view text, double spacing) {
    for (char c : text) {
      Pause(spacing);
      Send(std::string_view(&c, 1));
    }
  }

  // Lets seconds pass; what arrives waits unread.
  void Pause(double seconds) { RunTo(now + seconds, nullptr); }

  // Everything that arrives within seconds, with what was waiting unread.
  std::string Read(double seconds) {
    Pause(seconds);
    std::string all;
    for (std::string& chunk : unread_) all += chunk;
    unread_.clear();
    return all;
  }

  // The program's WaitForText on this line. Leaves what it read in last.
  int Wait(std::string_view expected, std::string_view alternative, double time_out) {
    const double start = now;
    last.clear();
    int result = kTimeOut;
    auto check = [&]() {
      if (last.find(expected) != std::string::npos) result = kExpected;
      if (last.find(alternative) != std::string::npos) result = kAlternative;
      if (last.find("NO CARRIER") != std::string::npos) result = kCarrierLost;
      return result != kTimeOut;
    };
    if (!unread_.empty()) {
      // The first read takes all that waits.
      for (const std::string& chunk : unread_) last += chunk;
      unread_.clear();
      if (check()) return Record(result);
    }
    RunTo(start + time_out, [&](const std::string& chunk) {
      last += chunk;
      return check();
    });
    return Record(result);
  }

  // The program's wait for count bytes waiting unread (Tymnet's greeting).
  bool WaitForWaiting(size_t count, double time_out) {
    auto waiting = [&] {
      size_t n = 0;
      for (const std::string& s : unread_) n += s.size();
      return n;
    };
    if (waiting() >= count) return true;
    RunTo(now + time_out, [&](const std::string& chunk) {
      unread_.push_back(chunk);
      return waiting() >= count;
    });
    return waiting() >= count;
  }

  HostConfig& config() { return config_; }

  LineSession line;
  double now = 0;
  std::string last;          // what the last Wait read
  std::vector<int> results;  // every Wait's result, in order

 private:
  int Record(int r) {
    results.push_back(r);
    return r;
  }

  // Moves the clock to until, event by event. Each instant's output is one
  // chunk; take (when given) sees it and may stop the run by returning true,
  // otherwise it waits unread.
  template <typename Take>
  void RunTo(double until, Take take) {
    for (int guard = 0; guard < 10'000'000; ++guard) {
      LineTick(line, now);
      std::string chunk = LineTakeOutput(line, now);
      if (!chunk.empty()) {
        if constexpr (std::is_same_v<Take, std::nullptr_t>) {
          unread_.push_back(std::move(chunk));
        } else {
          if (take(chunk)) return;
        }
      }
      const double next = std::min(LineNextTimer(line), LineNextOutput(line));
      if (next <= now) continue;
      if (next > until) {
        now = std::max(now, until);
        return;
      }
      now = next;
    }
    ADD_FAILURE() << "the line never went quiet";
  }

  HostConfig config_;
  std::vector<std::string> unread_;
};

// The program's settings for one run.
struct ProgramSettings {
  std::string baud_code = "2";
  std::string password = "DEMO123456";
  std::string host_command = "C QMKHOST";
  std::string tymnet_login = "QMKLINK;;";
  std::string service_name = "QUENMARKE";
};

inline const std::string kNeverExpected = "mmMMmm";
inline const std::string kNeverAlternative = "MMmmMMmmM";

inline bool Unanswered(int r) { return r == kTimeOut || r == kAlternative; }
inline bool Stopped(int r) { return r == kCarrierLost; }

// The program's modem reset and dial ("ATZ" CR, pause, "ATE1V1" CR; then the
// dial text one character each 0.1 second) and its wait for "CONNECT".
inline int ProgramDial(TestCaller& c, std::string_view number) {
  c.Send("ATZ\r");
  c.Pause(1);
  c.Send("ATE1V1\r");
  c.Pause(2.5);
  c.SendSpaced("ATDT" + std::string(number) + "\r", 0.1);
  return c.Wait("CONNECT", "xXxXo", 30);
}

// One step of a logon dialogue: text, then a wait; sent again once when not
// answered.
inline int ProgramStep(TestCaller& c, const std::string& text, std::string_view expected,
                       std::string_view retry_expected, std::string_view alternative) {
  c.Send(text);
  int r = c.Wait(expected, alternative, 20);
  if (Unanswered(r)) {
    c.Send(text);
    r = c.Wait(retry_expected, alternative, 20);
  }
  return r;
}

inline int ProgramPassword(TestCaller& c, const ProgramSettings& p, double peek,
                           const std::string& refused, const std::string& last_refused) {
  auto look = [&]() { return peek > 0 ? c.Wait(kNeverExpected, kNeverAlternative, peek) : kTimeOut; };
  int r = look();
  if (Stopped(r)) return r;
  c.Send(p.password + "\r");
  r = c.Wait("QUERY", refused, 20);
  if (!Unanswered(r)) return r;
  r = look();
  if (Stopped(r)) return r;
  c.Send(p.password + "\r");
  r = c.Wait("QUERY", refused, 20);
  if (!Unanswered(r)) return r;
  r = look();
  if (Stopped(r)) return r;
  c.Send(p.password + "\r");
  return c.Wait("QUERY", last_refused, 20);
}

// The program's Telenet logon, from just after "CONNECT".
inline int ProgramTelenetLogon(TestCaller& c, const ProgramSettings& p) {
  const double round = p.baud_code == "3" ? 6 : 1;
  c.Pause(1);
  c.Send(p.baud_code == "2" ? "@" : "\r");
  c.Pause(1);
  int r = kTimeOut;
  for (int k = 1; k < 25 && r == kTimeOut; ) {
    c.Send("\r");
    r = c.Wait("=", "xXxX", round);
    ++k;
    if (k > 2 && r != kExpected) {
      c.Send(" ");
      c.Pause(1);
    }
  }
  if (r == kExpected) r = ProgramStep(c, "D1\r", "@", "@", "xXxXxOOo");
  if (r == kExpected) r = ProgramStep(c, p.host_command + "\r", "???", "???", "@");
  const std::string mask12(12, '@');
  if (r == kExpected) r = ProgramStep(c, p.service_name + "\r", mask12 + "\r", mask12 + "\r", "???");
  if (r == kExpected) r = ProgramPassword(c, p, 1, mask12, std::string(10, '@') + "\r");
  return r;
}

// The program's Tymnet logon, from just after "CONNECT".
inline int ProgramTymnetLogon(TestCaller& c, const ProgramSettings& p) {
  c.WaitForWaiting(15, 30);
  c.Send("A");
  int r = c.Wait(":", "xXxXxOOo", 10);
  if (Unanswered(r)) {
    c.Pause(1);
    c.Send("A");
    r = c.Wait(":", "xXxXxOOo", 15);
  }
  if (r == kExpected) r = ProgramStep(c, "\b" + p.tymnet_login, "???", "???", "in:");
  if (r == kExpected)
    r = ProgramStep(c, p.service_name + "\r", std::string(7, '@') + "\r", std::string(8, '@') + "\r",
                    "???");
  if (r == kExpected) r = ProgramPassword(c, p, 0, std::string(8, '@'), std::string(8, '@'));
  return r;
}

// The program's disconnect: "DISC" CR, a pause, then the hang-up command
// "+++", pause, "ATH0" CR as the modem command sender sends it.
inline std::string ProgramDisconnect(TestCaller& c) {
  c.Send("DISC\r");
  c.Pause(1);
  c.SendSpaced("+++", 0.1);
  c.Pause(1.5);
  c.SendSpaced("ATH0\r", 0.1);
  return c.Read(1);
}

// Dials the direct line and logs on as a person would; false (with a test
// failure) when the query prompt does not come.
inline bool DirectLogOn(TestCaller& c) {
  c.Send("ATDT5550103\r");
  c.Read(2);
  c.Send("QUENMARKE\r");
  c.Read(1);
  c.Send("DEMO123456\r");
  const bool in = c.Read(1).find("ENTER QUERY\x1e") != std::string::npos;
  EXPECT_TRUE(in) << "no query prompt after the logon";
  return in;
}

// Sends a request and gathers the reply up to the end-of-page mark, as the
// program's history task does; the reply as the program keeps it (every
// character below code 28 but CR removed), or "" when none came in 40 s.
inline std::string AskService(TestCaller& c, const std::string& request) {
  c.Send(request + "\r");
  if (c.Wait("\x1e", "xXxXxOOo", 40) != kExpected) return "";
  std::string kept;
  for (char ch : c.last) {
    if (static_cast<unsigned char>(ch) >= 28 || ch == '\r') kept.push_back(ch);
  }
  return kept;
}

}  // namespace qmhost

#endif  // QM_HOST_TEST_CALLER_H_
