// Test helpers for the run driver's tests: the settings a package starts
// with (one phone number, Telenet at 2400 baud), and the modem, Telenet and
// the service played on the fake line from the texts the dialogues wait for.
#ifndef QM_DRIVER_RUN_DRIVER_TESTING_H_
#define QM_DRIVER_RUN_DRIVER_TESTING_H_

#include <string>

#include "platform/fake_platform.h"
#include "run/shared_block.h"

namespace qm {
namespace testing_driver {

// What the service says to a password it accepts.
inline const std::string kWelcome = "\r\n Quenmarke Information Service\r\nENTER QUERY\r\n\x1e";

inline SharedBlock PackageSettings() {
  SharedBlock sh;
  sh.Phone1 = "25550102";
  sh.BaudCode = "2";
  sh.DialPrefix = "ATDT";
  sh.ConnectText = "CONNECT";
  sh.HangUpCommand = "+++,ATH0[13]";
  sh.ResetCommand = "ATZ[13]";
  sh.Password = "DEMO123456";
  sh.TaskRecord = "n";
  return sh;
}

// The modem resets and connects to Phone1's number.
inline void ModemAnswers(FakePlatform& f) {
  f.Reply("ATZ\r", "ATZ\r\r\nOK\r\n", 0.1);
  f.Reply("ATDT5550102\r", "\r\nCONNECT 2400\r\n", 2);
}

// The modem, then Telenet and the service up to password_reply.
inline void TelenetAndServiceAnswer(FakePlatform& f,
                                    const std::string& password_reply = kWelcome) {
  ModemAnswers(f);
  f.Reply("\r", "\r\nTELENET\r\n212 12A\r\n\r\nTERMINAL=", 0.2);
  f.Reply("D1\r", "D1\r\n\r\n@", 0.2);
  f.Reply("C QMKHOST\r", "C QMKHOST\r\nQMKHOST CONNECTED\r\n???", 0.5);
  f.Reply("QUENMARKE\r", "\r\nPASSWORD\r\n@@@@@@@@@@@@\r", 0.3);
  f.Reply("DEMO123456\r", password_reply, 0.5);
}

}  // namespace testing_driver
}  // namespace qm

#endif  // QM_DRIVER_RUN_DRIVER_TESTING_H_
