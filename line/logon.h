// Reaching the service once the modem is connected: the Tymnet and Telenet
// logon dialogues, the manual dial and logon session, and the password prompt.
#ifndef QM_LINE_LOGON_H_
#define QM_LINE_LOGON_H_

#include <cstdint>
#include <string>

#include "driver/run.h"

namespace qm {

// Each returns the result of its last WaitForText: 1 is logged on.
int16_t TelenetLogon(Run& run, const std::string& password);
int16_t TymnetLogon(Run& run, const std::string& password);
// Pauses seconds, sends "A", pauses seconds - 1.
void SendTerminalIdentifier(Run& run, double seconds);
// Mode "p": manual dial, else manual logon. Returns 0 on <Alt>P, -1 on <Alt>Q.
int16_t ManualSession(Run& run, const std::string& mode, const std::string& alt_p,
                      const std::string& alt_q, const std::string& alt_m);
// Asks for the 10-character password; result is it, or EscKey.
void EnterPassword(Run& run, std::string& result);
// The handler of the logon dialogues: repeats a failed step, counting every
// failure but a device I/O error; a device error repeated kMaxImmediateRepeats
// times in a row is counted and the step skipped, so that a dead line ends the
// dialogue through its "NO CARRIER" instead of stopping the program.
Handler LogonRetryHandler(Run& run);

}  // namespace qm

#endif  // QM_LINE_LOGON_H_
