// The host's replay room (host/replay/): qmhost --replay, with a command
// line of its own. It stands beside the line and takes of it only the TCP
// listener (host/line/server.h); it may use the service and the market
// below too, never qmhost's command line above it.
//
// qmhost --replay TRACE: the service's side of a recorded call, played back.
// The trace is the one qmlink writes (QMLINK_TRACE; its format is described
// with the program's trace writer, and only its text is shared): each call
// runs from an "open" line to its "close". Playing a call, the host answers
// what the program sends with the bytes the trace recorded after it: a
// received chunk goes out once the program has sent as many bytes as it had
// when the chunk arrived, after the same delay as then (or at once, unpaced),
// and a recorded hang-up ends the line. The bytes the program sends are
// compared with the recorded ones (the password's bytes, written "*", match
// anything) and the first difference is reported.
#ifndef QM_HOST_REPLAY_H_
#define QM_HOST_REPLAY_H_

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qmhost {

struct TracedEvent {
  enum class Kind : int8_t { kSend = 0, kRecv = 1, kHangUp = 2 };
  Kind kind;
  int64_t ms;
  std::string bytes;
  std::vector<bool> masked;  // bytes written "*" in the trace
};

struct TracedCall {
  std::vector<TracedEvent> events;
};

// The text of a trace's quoted bytes (without the quotes) back in bytes;
// false on a malformed escape.
[[nodiscard]] bool UnescapeTraceText(std::string_view text, std::string& bytes,
                                     std::vector<bool>& masked);

// The calls of a trace, in order. False with the line named in error when a
// send or receive line cannot be read, or when there is no call.
[[nodiscard]] bool ParseTrace(const std::string& text, std::vector<TracedCall>& calls,
                              std::string& error);

inline constexpr double kNever = std::numeric_limits<double>::infinity();

// Plays one call on a clock of seconds the caller keeps: fed what the program
// sends, it says what is due when. Pure, so that it can be tested without a
// line.
class ReplayPlayer {
 public:
  ReplayPlayer(const TracedCall& call, bool paced);

  // The program sent bytes at now.
  void Sent(std::string_view bytes, double now);
  // When the next chunk is due (kNever while the program has still to send
  // what the trace had before it, or when all is played).
  [[nodiscard]] double NextDue() const;
  // Takes the chunks due at now into out; hang_up is set when the recorded
  // call hung up there (nothing follows).
  void TakeDue(double now, std::string& out, bool& hang_up);
  [[nodiscard]] bool Done() const { return next_ >= steps_.size(); }
  // The first difference between what was sent and the trace, or "".
  [[nodiscard]] const std::string& Difference() const { return difference_; }

 private:
  struct Step {
    size_t gate;      // bytes the program must have sent first
    double delay;     // seconds after the later of the gate and the last step
    std::string bytes;
    bool hang_up;
  };
  double GateTime(size_t gate) const;

  std::vector<Step> steps_;
  std::string recorded_sent_;
  std::vector<bool> recorded_masked_;
  size_t sent_ = 0;
  std::vector<std::pair<size_t, double>> sends_;  // bytes sent so far, and when
  size_t next_ = 0;
  double last_release_ = 0;
  std::string difference_;
};

// Runs the replay: the arguments after the program's name. Returns the exit
// status.
int ReplayMain(const std::vector<std::string>& args);

// Whether args ask for a replay.
[[nodiscard]] bool WantsReplay(const std::vector<std::string>& args);

}  // namespace qmhost

#endif  // QM_HOST_REPLAY_H_
