// Driving the modem with the commands the user's settings give: reset, dial
// with the connect wait, hang-up, each sent character by character with the
// settings' pause characters.
#ifndef QM_LINE_MODEM_H_
#define QM_LINE_MODEM_H_

#include <cstdint>
#include <string>

#include "run/run.h"

namespace qm {

// Results of DialNumber.
inline constexpr int16_t kDialConnected = 0;
inline constexpr int16_t kDialEsc = -1;
inline constexpr int16_t kDialNoAnswer = -2;

// Shows status 306 and sends command; "," pauses one second, ",," sends ",".
void ResetModem(Run& run, const std::string& command);
// Sends text 0.1 s a character; pause_char pauses 1.5 s, doubled it is sent.
// Stops at a character the line would not take even after its repeats (a
// dead line), counting that one failure; true when all was sent.
bool SendModemCommand(Run& run, const std::string& text, char pause_char);
// Dials entry (its network digit dropped) after dial_text and waits 30 s for
// connect_text, or the modem's "BUSY" (which, like "NO CARRIER" and the
// time-out, is no answer, noted as the call's failure in call_failure.h).
// Returns a kDial code.
int16_t DialNumber(Run& run, const std::string& entry, const std::string& dial_text,
                   const std::string& connect_text);
// Sends command (when it has 2 characters or more), settles and closes the line.
void HangUp(Run& run, const std::string& command);

}  // namespace qm

#endif  // QM_LINE_MODEM_H_
