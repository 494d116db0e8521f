// The service host's modem: its command reader, its dialling and its data
// path to the far end, fed the caller's characters with time passing between
// them (bytes 0xF0-0xF7; a CR lets the line run until it is quiet). Every
// character ends in bounded words, the command line stays within its bound,
// a call exists exactly while on line, every timer that comes due acts and
// is gone, and no password byte is echoed through it.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/host_fuzz.h"
#include "host/line/call.h"
#include "host/line/modem.h"

namespace {

using namespace qmhost;

// Lets the modem act on its timers up to until.
void RunTo(Modem& m, const HostConfig& config, double& now, double until) {
  for (int i = 0;; ++i) {
    FUZZ_CHECK(i < 100);  // each timer acts once and is gone
    const double next = ModemNextTimer(m);
    if (next > until) break;
    now = std::max(now, next);
    Outbox out;
    ModemTick(m, config, now, out);
    FUZZ_CHECK(out.bytes.size() <= fuzzing::kMostPerCharacter);
    FUZZ_CHECK(ModemNextTimer(m) > now);
    fuzzing::CheckModem(m);
  }
  now = std::max(now, until);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HostConfig config;
  config.connect_delay = 0.5;
  Modem m;
  double now = 0;
  for (size_t i = 0; i < size; ++i) {
    const double pause = fuzzing::PauseOf(data[i]);
    if (pause >= 0) {
      RunTo(m, config, now, now + pause);
      continue;
    }
    const char c = static_cast<char>(data[i] & 0x7f);
    RunTo(m, config, now, now);
    if (ModemOnline(m)) fuzzing::CheckPasswordCharacter(*m.call, config, c);
    Outbox out;
    ModemReceive(m, config, c, now, out);
    FUZZ_CHECK(out.bytes.size() <= fuzzing::kMostPerCharacter);
    FUZZ_CHECK(!out.call_ended);  // the modem takes the far end's clearing itself
    fuzzing::CheckModem(m);
    if (c == '\r') RunTo(m, config, now, now + 5);
  }
  return 0;
}
