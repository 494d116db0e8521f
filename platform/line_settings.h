// The serial line's open text ("com1:2400,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS")
// parsed into the settings the line is opened with, and where port N leads:
// the device, tcp: or exec: target that QMLINK_COM<N> names.
#ifndef QM_PLATFORM_LINE_SETTINGS_H_
#define QM_PLATFORM_LINE_SETTINGS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

struct LineSettings {
  int16_t port = 1;
  int32_t baud = 300;
  char parity = 'E';  // 'N', 'E', 'O', 'M' or 'S'
  int16_t data_bits = 7;
  int16_t stop_bits = 1;
  bool binary = true;          // BIN (ASC turns it off)
  int32_t cd_timeout_ms = 0;   // CDn: 0 = do not wait for carrier detect
  int32_t cs_timeout_ms = 0;   // CSn: 0 = no clear-to-send handshake
  int32_t ds_timeout_ms = 0;   // DSn: 0 = do not wait for data set ready
  int32_t receive_buffer = 8192;  // RBn
  bool rts_suppressed = false;    // RS
};

// Parses an open text. Returns false (and leaves out untouched) on a malformed
// text: a port that is not "com" and a number 1-99, a speed that is not a
// standard one, an unknown parity, data bits outside 5-8, stop bits not 1 or 2,
// or an unknown option.
[[nodiscard]] bool ParseOpenText(std::string_view text, LineSettings& out);

// Where port N leads: the value of QMLINK_COM<N>, or "/dev/ttyS<N-1>".
std::string LineTarget(int16_t port);

}  // namespace qm

#endif  // QM_PLATFORM_LINE_SETTINGS_H_
