// The line trace (QMLINK_TRACE=FILE): a time-stamped record of a run for the
// user who wants to know afterwards what happened on the line, and for the
// service host's --replay, which plays the service's side of it back. One
// readable text line per event:
//
//   MS KIND STEP PAYLOAD
//
// MS is milliseconds since the trace began (the header line gives the wall
// clock then), KIND one of open, close, send, recv, hangup, step, wait, got,
// fail, count, note; STEP the dialogue step the event belongs to (reset,
// dial, logon, request, terminal, hangup, disconnect, or "-" before any).
// Bytes on the line (send, recv) are a quoted text in which printable ASCII
// stands for itself and everything else is escaped (\r \n \t \e \" \\ \xHH;
// a literal "*" is \x2a). A bare "*" is a byte of the password, which never
// appears: every byte sent after the service's password mask (a row of at
// least six "@") up to the next CR, and every occurrence of a secret the run
// knows, is written as "*".
//
// The platform writes the bytes and the line's opening and end; the line
// routines name their step and their waits; RunStep and CountFailure add the
// failures. With no trace (Platform::trace null) each hook is one test.
#ifndef QM_PLATFORM_LINE_TRACE_H_
#define QM_PLATFORM_LINE_TRACE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class TraceStep : int8_t {
  kNone = 0,
  kReset = 1,
  kDial = 2,
  kLogon = 3,
  kRequest = 4,
  kTerminal = 5,
  kHangUp = 6,
  kDisconnect = 7,
};

const char* TraceStepName(TraceStep step);

// The text of bytes as the trace writes them (without the quotes); masked
// bytes (mask[i] true) as "*".
std::string TraceEscape(std::string_view bytes, const std::vector<bool>* mask = nullptr);

class LineTrace {
 public:
  // Lines go to sink, each ending in "\n". clock gives seconds since midnight
  // (it may pass midnight once); wall_start is the header's wall-clock time.
  LineTrace(std::function<void(std::string_view)> sink, std::function<double()> clock,
            const std::string& wall_start, const std::string& about);

  // A text never to appear in the trace (the password); empty is ignored.
  void AddSecret(const std::string& secret);

  void Step(TraceStep step);
  void Sent(std::string_view bytes);
  void Received(std::string_view bytes);
  // The far end went away (why: end of file, or the system's error text).
  void HungUp(const std::string& why);
  void Opened(const std::string& what);
  void Closed();
  // A wait begins: its kind ("text", "reply"), what it waits for, its limits.
  void WaitBegins(std::string_view kind, std::string_view expected, std::string_view alternative,
                  double seconds, int32_t line_limit);
  // It ended with code, named outcome.
  void WaitEnds(int16_t code, std::string_view outcome, size_t bytes);
  void Failure(int16_t code, std::string_view name, const std::string& detail, int16_t repeats,
               bool repeated);
  void Counted(int16_t count, int16_t limit);
  void Note(const std::string& text);

 private:
  void Write(std::string_view kind, const std::string& payload);
  std::vector<bool> SecretMask(std::string_view bytes) const;
  // Whole milliseconds from since to now on clock_.
  int64_t MsSince(double since) const;

  std::function<void(std::string_view)> sink_;
  std::function<double()> clock_;
  double start_ = 0;
  TraceStep step_ = TraceStep::kNone;
  std::vector<std::string> secrets_;
  bool in_password_field_ = false;
  std::string received_tail_;  // the last bytes received, to see the mask
  double wait_start_ = 0;
};

}  // namespace qm

#endif  // QM_PLATFORM_LINE_TRACE_H_
