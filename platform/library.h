// The package's shared routines for pausing, keys and one-line entry, built on
// the Platform. Every wait blocks in Platform::Idle, and none hangs once key
// input has ended: each takes its safe answer instead (Esc, or the first
// letter offered).
#ifndef QM_PLATFORM_LIBRARY_H_
#define QM_PLATFORM_LIBRARY_H_

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qm {

inline const std::string kCtrlX = "\x18";
// Extended keys: code 0, then the scan code.
inline const std::string kHomeKey = std::string("\0G", 2);    // 71
inline const std::string kPgDnKey = std::string("\0Q", 2);    // 81
inline const std::string kAltSKey = std::string("\0\x1f", 2);  // 31
inline const std::string kAltPKey = std::string("\0\x19", 2);  // 25
inline const std::string kAltQKey = std::string("\0\x10", 2);  // 16
inline const std::string kAltMKey = std::string("\0\x32", 2);  // 50

// Waits seconds on the clock (across midnight); line bytes keep collecting.
void Pause(Platform& p, double seconds);

// Waits for one key and returns it; Esc once key input has ended.
std::string WaitKey(Platform& p);

// Waits until letter a or b is pressed (either case) and returns that letter
// as given; a once key input has ended.
std::string AskChoice(Platform& p, const std::string& a, const std::string& b);

// EditField option 2: how typed characters are shown. Only a field that asks
// shows its text, so a secret is never shown by default.
inline constexpr int16_t kFieldMasked = 0;   // each character shown as "*"
inline constexpr int16_t kFieldPlain = 85;   // characters shown as typed

// One-line entry at (row, col), width characters shown, at most max_length
// typed, starting with initial. Enter ends it with the text in result; Esc and
// <Alt>S end it with that key in result. With time_limit >= 0 seconds and no
// key for that long, result is empty. option1 is reserved (pass 0). Once key
// input has ended, result is Esc.
void EditField(Platform& p, int row, int col, int width, const std::string& initial,
               std::string& result, int16_t option1, int16_t option2, double time_limit,
               int max_length);

// Draws the user's attention before a notice (a short tone).
void AlertUser(Platform& p, int16_t kind);

}  // namespace qm

#endif  // QM_PLATFORM_LIBRARY_H_
