// The host's modem: a Hayes-style command interpreter ("AT" commands, echo,
// verbose or numeric results), dialling from the phone book, and, once
// connected, the data path to the far end with the "+++" escape guarded by
// silence (S12, one second). It reports "NO CARRIER" whenever the far end
// clears the call. Pure: driven by characters and the time they arrived.
#ifndef QM_HOST_MODEM_H_
#define QM_HOST_MODEM_H_

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "host/line/call.h"
#include "host/service/outbox.h"

namespace qmhost {

enum class ModemMode : int8_t {
  kCommand,        // no call: characters are commands
  kDialing,        // waiting for the far end to answer
  kOnline,         // characters go to the far end
  kOnlineCommand,  // escaped with "+++": commands, the call held
};

// Longest command line after "AT"; a longer one is answered "ERROR".
inline constexpr size_t kCommandLimit = 40;

struct ModemSettings {
  bool echo = true;       // E1
  bool verbose = true;    // V1
  bool quiet = false;     // Q0
  int result_level = 4;   // X4: BUSY and the speed after CONNECT
  std::array<uint8_t, 256> s{};  // S registers (DefaultSettings fills them)
};

// The settings after ATZ or AT&F: E1 V1 Q0 X4, S2 "+", S3 CR, S4 LF, S5 BS,
// S7 50 seconds, S12 one second (in fiftieths).
ModemSettings DefaultSettings();

struct Modem {
  ModemMode mode = ModemMode::kCommand;
  ModemSettings settings = DefaultSettings();
  bool in_command = false;  // "AT" seen; the rest of the line is collected
  char previous = 0;        // the character before, to find "AT" and "A/"
  std::string line;
  bool line_overflow = false;
  std::string last_line;    // what "A/" repeats
  std::string dialled;      // digits of the call being dialled
  std::string last_number;  // what "ATDL" dials again
  double answer_at = 0;     // when the dialled number answers
  std::optional<Call> call;
  double last_input_at = 0;  // for the escape's guard time
  int pluses = 0;            // escape characters counted so far
  double escape_at = std::numeric_limits<double>::infinity();  // the escape, when due
};

// Takes one 7-bit character that came from the caller at now. Call ModemTick
// for now first, so that timers due before the character act before it.
void ModemReceive(Modem& m, const HostConfig& config, char c, double now, Outbox& out);

// Acts on what is due at now: the dialled number's answer, the escape after
// its guard time, the far end's first words.
void ModemTick(Modem& m, const HostConfig& config, double now, Outbox& out);

// When ModemTick next has something to do; infinity when nothing.
double ModemNextTimer(const Modem& m);

// True while characters go to the far end (where XON and XOFF hold and
// release its output).
bool ModemOnline(const Modem& m);

}  // namespace qmhost

#endif  // QM_HOST_MODEM_H_
