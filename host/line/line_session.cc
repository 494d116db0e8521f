/*
 * Sits between the caller's raw bytes and the modem: input is stripped to 7 bits, searched for
 * flow control and fed to the modem, whose output and notes collect in an Outbox that Take moves
 * into the line's queue. LineTakeOutput later releases that queue as pacing and XOFF allow. The
 * clock is passed in by the caller, so times should not run backwards.
 */
#include "host/line/line_session.h"

#include <limits>
#include <utility>

namespace qmhost {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr char kXon = 17;
constexpr char kXoff = 19;
constexpr double kBitsPerCharacter = 10;  // start bit, 7 data bits, parity, stop bit
constexpr size_t kCompactAt = 64 * 1024;

void Take(LineSession& line, Outbox& out) {
  if (!out.bytes.empty()) {
    const size_t backlog = LineBacklog(line);
    if (backlog + out.bytes.size() <= kOutputHardLimit) {
      line.queue.append(out.bytes);
      line.dropping = false;
    } else {
      if (!line.dropping) line.notes.push_back("line: output held too long, dropping output");
      line.dropping = true;
      // Fills the queue exactly to the limit. The subtraction cannot wrap, since no append here
      // takes the backlog past kOutputHardLimit.
      line.queue.append(out.bytes, 0, kOutputHardLimit - backlog);
    }
    out.bytes.clear();
  }
  for (std::string& n : out.notes) line.notes.push_back(std::move(n));
  out.notes.clear();
  // Flow control belongs to the call: off line it no longer holds anything.
  if (!ModemOnline(line.modem)) line.held = false;
}

}  // namespace

void LineOpen(LineSession& line, const HostConfig* config, double pace_baud) {
  line = LineSession{};
  line.config = config;
  line.char_seconds = pace_baud > 0 ? kBitsPerCharacter / pace_baud : 0;
}

void LineReceive(LineSession& line, std::string_view bytes, double now) {
  // Overdue timers act first: a dial whose answer is due must connect before these bytes are read,
  // or the first of them would give the call up.
  LineTick(line, now);
  Outbox out;
  for (char b : bytes) {
    const char c = static_cast<char>(b & 0x7f);
    // Flow control characters never reach the modem, so they neither break an escape's silence nor
    // count as data.
    if (ModemOnline(line.modem) && (c == kXon || c == kXoff)) {
      line.held = c == kXoff;
      continue;
    }
    ModemReceive(line.modem, *line.config, c, now, out);
    Take(line, out);
  }
}

void LineTick(LineSession& line, double now) {
  Outbox out;
  ModemTick(line.modem, *line.config, now, out);
  Take(line, out);
}

std::string LineTakeOutput(LineSession& line, double now) {
  const size_t backlog = LineBacklog(line);
  if (line.held || backlog == 0) return {};
  size_t n = backlog;
  if (line.char_seconds > 0) {
    // An idle line saves up no credit for a burst later.
    if (line.pace_next + line.char_seconds < now) line.pace_next = now;
    n = 0;
    // At 300 baud a character takes 1/30 s, so a line idle until 100 sends one byte at 100 and
    // about 16 by 100.5.
    while (n < backlog && line.pace_next <= now) {
      ++n;
      line.pace_next += line.char_seconds;
    }
  }
  std::string bytes = line.queue.substr(line.queue_start, n);
  line.queue_start += n;
  if (line.queue_start == line.queue.size()) {
    line.queue.clear();
    line.queue_start = 0;
  } else if (line.queue_start >= kCompactAt) {
    // Sent bytes are cut off only in large pieces, which spares moving the rest of the queue at
    // every read.
    line.queue.erase(0, line.queue_start);
    line.queue_start = 0;
  }
  return bytes;
}

double LineNextTimer(const LineSession& line) { return ModemNextTimer(line.modem); }

double LineNextOutput(const LineSession& line) {
  if (line.held || LineBacklog(line) == 0) return kNever;
  // Minus infinity means due at once, whatever the clock says.
  return line.char_seconds > 0 ? line.pace_next : -kNever;
}

size_t LineBacklog(const LineSession& line) { return line.queue.size() - line.queue_start; }

bool LineWantsInput(const LineSession& line) {
  return line.held || LineBacklog(line) <= kOutputSoftLimit;
}

std::vector<std::string> LineTakeNotes(LineSession& line) {
  std::vector<std::string> notes;
  notes.swap(line.notes);
  return notes;
}

}  // namespace qmhost
