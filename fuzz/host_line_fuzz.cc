// One whole line of the service host, driven from the caller's side: the
// modem, the networks, the service and its databases behind them, fed the
// fuzzer's bytes with parity bits, XON and XOFF, pauses (bytes 0xF0-0xF7),
// a caller that stops reading (0xF8 toggles it) and pacing (0xF9 toggles a
// 2400-baud line); a CR lets the line run until it is quiet. The line always
// goes quiet, sends only 7-bit bytes, never holds more than its hard limit,
// reads only what it was sent, and echoes no password byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/host_fuzz.h"
#include "host/service/databases.h"
#include "host/line/line_session.h"
#include "host/market/market.h"

namespace {

using namespace qmhost;

constexpr uint8_t kToggleReading = 0xF8;
constexpr uint8_t kTogglePace = 0xF9;
constexpr double kPacedCharacter = 10.0 / 2400;
constexpr double kNever = std::numeric_limits<double>::infinity();
// Bytes of answers after which an input stops, so that none takes seconds
// (a Tickvault report in scroll mode may be some 700 KB).
constexpr size_t kMostAnswered = 4 * 1024 * 1024;

struct Caller {
  LineSession line;
  double now = 0;
  bool reading = true;
  size_t received = 0;
};

void Check(const Caller& c) {
  FUZZ_CHECK(LineBacklog(c.line) <= kOutputHardLimit);
  FUZZ_CHECK(c.line.queue_start <= c.line.queue.size());
  fuzzing::CheckModem(c.line.modem);
}

void Take(Caller& c) {
  if (!c.reading) return;
  const std::string bytes = LineTakeOutput(c.line, c.now);
  for (char b : bytes) FUZZ_CHECK(static_cast<unsigned char>(b) < 128);
  c.received += bytes.size();
}

// Runs the line's timers and output up to until, event by event; a paced
// line is read every tenth of a second at most, as a caller polls it.
void RunTo(Caller& c, double until) {
  for (int i = 0;; ++i) {
    FUZZ_CHECK(i < 200000);  // the line goes quiet
    LineTick(c.line, c.now);
    Take(c);
    Check(c);
    const double timer = LineNextTimer(c.line);
    const double output = c.reading ? LineNextOutput(c.line) : kNever;
    FUZZ_CHECK(!std::isnan(timer) && !std::isnan(output));
    // Once acted on, nothing is due at this moment any more.
    FUZZ_CHECK(timer > c.now && output > c.now);
    double next = timer;
    if (output < next) next = c.line.char_seconds > 0 ? std::min(timer, std::max(output, c.now + 0.1)) : output;
    if (next > until) break;
    c.now = next;
  }
  c.now = std::max(c.now, until);
}

std::shared_ptr<const Market> TheMarket() {
  static const auto market = std::make_shared<const Market>();
  return market;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HostConfig config;
  config.connect_delay = 0.5;
  DatabaseSettings settings;
  if (!ParseIsoDate("2026-12-22", settings.today)) return 0;
  AddDatabases(TheMarket(), settings, config.service);
  Caller c;
  LineOpen(c.line, &config, 0);
  size_t answered = 0;
  for (size_t i = 0; i < size && answered < kMostAnswered; ++i) {
    const uint8_t b = data[i];
    if (const double pause = fuzzing::PauseOf(b); pause >= 0) {
      RunTo(c, c.now + pause);
      continue;
    }
    if (b == kToggleReading) {
      c.reading = !c.reading;
      continue;
    }
    if (b == kTogglePace) {
      c.line.char_seconds = c.line.char_seconds > 0 ? 0 : kPacedCharacter;
      continue;
    }
    RunTo(c, c.now);
    const char seven = static_cast<char>(b & 0x7f);
    const bool flow = seven == 17 || seven == 19;  // XON and XOFF never reach the call
    if (ModemOnline(c.line.modem) && !flow)
      fuzzing::CheckPasswordCharacter(*c.line.modem.call, config, seven);
    const size_t queued = c.line.queue.size();
    const bool typing_password = ModemOnline(c.line.modem) && !flow &&
                                 fuzzing::PasswordLine(*c.line.modem.call) != nullptr;
    const char byte = static_cast<char>(b);
    LineReceive(c.line, std::string_view(&byte, 1), c.now);
    if (typing_password && seven != '\r' && seven != ';') FUZZ_CHECK(c.line.queue.size() == queued);
    answered += c.line.queue.size() - queued;
    Check(c);
    if (seven == '\r') RunTo(c, c.now + 60);
  }
  // Whatever is waiting is still there for a caller that reads on (at full
  // speed, so that a megabyte takes no virtual hour).
  c.reading = true;
  c.line.char_seconds = 0;
  if (c.line.held) LineReceive(c.line, "\x11", c.now);
  RunTo(c, c.now + 60);
  FUZZ_CHECK(LineBacklog(c.line) == 0);
  return 0;
}
