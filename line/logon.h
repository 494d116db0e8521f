// Reaching the service once the modem is connected: the Tymnet and Telenet
// logon dialogues, the manual dial and logon session, and the password prompt.
#ifndef QM_LINE_LOGON_H_
#define QM_LINE_LOGON_H_

#include <cstdint>
#include <string>

#include "run/run.h"

namespace qm {

// The outcome of a logon dialogue that logged on (the result of its last
// WaitForText); anything else is a failed logon.
inline constexpr int16_t kLogonDone = 1;
// Results of ManualSession.
inline constexpr int16_t kManualGoOn = 0;   // <Alt>P: dialled, or logged on
inline constexpr int16_t kManualQuit = -1;  // <Alt>Q

// Each returns the result of its last WaitForText: kLogonDone is logged on.
// A dialogue that fails notes why (call_failure.h): the step it stopped at
// and whether that step's prompt came again (a refusal, the password's
// three times), nothing came (silence), the carrier was lost or Esc pressed.
int16_t TelenetLogon(Run& run, const std::string& password);
int16_t TymnetLogon(Run& run, const std::string& password);
// Pauses seconds, sends "A", pauses seconds - 1.
void SendTerminalIdentifier(Run& run, double seconds);
// Mode "p": manual dial, else manual logon. Returns kManualGoOn on <Alt>P,
// kManualQuit on <Alt>Q.
int16_t ManualSession(Run& run, const std::string& mode, const std::string& alt_p,
                      const std::string& alt_q, const std::string& alt_m);
// Asks for the 10-character password; result is it, or EscKey.
void EnterPassword(Run& run, std::string& result);
// The one failure counter of the logon dialogues' handler, kept for the run.
struct LogonFailures {
  int16_t count = 0;
};

// The handler of the logon dialogues: repeats a failed step, counting every
// failure but a device I/O error; a device error repeated kMaxImmediateRepeats
// times in a row is counted and the step skipped, so that a dead line ends the
// dialogue through its "NO CARRIER" instead of stopping the program.
Handler LogonRetryHandler(Run& run);

}  // namespace qm

#endif  // QM_LINE_LOGON_H_
