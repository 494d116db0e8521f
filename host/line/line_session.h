// The host's line room (host/line/): one call from the modem's side. The
// modem's commands and answers (modem.h) and its phone book, the far end a
// dialled number reaches (call.h) with the Telenet and Tymnet dialogues
// (networks.h), the line session below, and the server that puts lines on
// a TCP port or on standard input and output (server.h); for tests, a
// caller on a line (test_caller.h), which every room's tests may use. It may
// use the service (host/service/) and the market (host/market/) below it,
// never the replay or the command line above it.
//
// One modem line as the server sees it: the modem (with its call) plus what
// the line itself does: 7-bit reception, the caller's XON/XOFF while a call is
// on line, pacing to a line speed, and a bounded queue of bytes for the
// caller. Pure: fed bytes with the time they came, asked for the bytes due at
// a time, and told when next to look, so tests can run it on a virtual clock.
#ifndef QM_HOST_LINE_SESSION_H_
#define QM_HOST_LINE_SESSION_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/line/call.h"
#include "host/line/modem.h"

namespace qmhost {

// Bytes waiting for the caller beyond which the server stops reading the
// line (it reads on while XOFF holds the queue, to see the XON).
inline constexpr size_t kOutputSoftLimit = 64 * 1024;
// Bytes waiting beyond which further output is dropped, as a network's full
// buffer would: only a caller that holds output with XOFF and keeps typing
// gets here.
inline constexpr size_t kOutputHardLimit = 1024 * 1024;

struct LineSession {
  const HostConfig* config = nullptr;
  Modem modem;
  std::string queue;       // bytes for the caller; queue_start is the next one
  size_t queue_start = 0;
  double char_seconds = 0;  // time one character takes on the line; 0 unpaced
  double pace_next = 0;     // when the next character may leave
  bool held = false;        // XOFF from the caller, while on line
  bool dropping = false;    // output is being dropped at the hard limit
  std::vector<std::string> notes;  // dialogue states for the log, in order
};

// Readies a line. pace_baud 0 sends unpaced; otherwise no faster than a line
// of that speed (10 bits a character). config must outlive the line.
void LineOpen(LineSession& line, const HostConfig* config, double pace_baud);

// Takes bytes that came from the caller at now (the parity bit is dropped).
void LineReceive(LineSession& line, std::string_view bytes, double now);

// Acts on the timers due at now.
void LineTick(LineSession& line, double now);

// The bytes that may go to the caller at now (pacing and XOFF allowing).
std::string LineTakeOutput(LineSession& line, double now);

// When a timer of the line (the modem's, its call's) is next due; infinity
// when none is set.
double LineNextTimer(const LineSession& line);

// When LineTakeOutput next has a byte to give: a time at or before now when
// one is due already; infinity when the queue is empty or held by XOFF.
double LineNextOutput(const LineSession& line);

// Bytes waiting for the caller.
size_t LineBacklog(const LineSession& line);

// False while the backlog is above kOutputSoftLimit and not held by XOFF:
// the server then leaves input unread until the caller has read.
bool LineWantsInput(const LineSession& line);

// The notes gathered since the last call, oldest first.
std::vector<std::string> LineTakeNotes(LineSession& line);

}  // namespace qmhost

#endif  // QM_HOST_LINE_SESSION_H_
