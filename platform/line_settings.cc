/*
 * Turns an open text such as "COM1:9600,N,8,1,BIN" into LineSettings and maps a port number to the
 * device to open. ParseOpenText checks the port, has SplitFields cut the rest at commas, reads the
 * first four fields by position and hands later ones to ParseOption. One bad field refuses the
 * whole text.
 */
#include "platform/line_settings.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace qm {

namespace {

// The size must match the list: spare elements would be zero, and a speed of 0 would then pass as
// standard.
constexpr std::array<int32_t, 14> kStandardSpeeds = {
    75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Option values are counts of milliseconds or bytes; the old port drivers
// took 16-bit unsigned values.
constexpr int32_t kMaxOptionValue = 65535;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Only s is folded to upper case, so prefix must be given in capitals.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool EqualsNoCase(std::string_view s, std::string_view word) {
  return s.size() == word.size() && StartsWithNoCase(s, word);
}

// A decimal number of 1 to 6 digits and nothing else.
bool ParseNumber(std::string_view s, int32_t& out) {
  // Six digits are enough for 115200 and keep n at 999999 or less, so the sum below cannot
  // overflow.
  if (s.empty() || s.size() > 6) return false;
  int32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

// Gives at least one field, even for empty text; "9600,,8" gives three, the middle one empty. The
// views point into s's text, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view s) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = s.find(',');
    fields.push_back(Trim(s.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    s.remove_prefix(comma + 1);
  }
}

// One option after the four positional fields.
bool ParseOption(std::string_view opt, LineSettings& s) {
  if (EqualsNoCase(opt, "BIN")) {
    s.binary = true;
    return true;
  }
  if (EqualsNoCase(opt, "ASC")) {
    s.binary = false;
    return true;
  }
  // Only a line-feed after CR in ASCII mode; the line layer never asks for it.
  if (EqualsNoCase(opt, "LF")) return true;
  if (EqualsNoCase(opt, "RS")) {
    s.rts_suppressed = true;
    return true;
  }
  struct Numbered {
    const char* name;
    int32_t LineSettings::*field;  // nullptr: accepted, not kept
    int32_t min;
  };
  static const Numbered kNumbered[] = {
      {"CD", &LineSettings::cd_timeout_ms, 0},
      {"CS", &LineSettings::cs_timeout_ms, 0},
      {"DS", &LineSettings::ds_timeout_ms, 0},
      {"RB", &LineSettings::receive_buffer, 1},
      {"TB", nullptr, 1},
      {"OP", nullptr, 0},
  };
  for (const Numbered& n : kNumbered) {
    if (!StartsWithNoCase(opt, n.name)) continue;
    int32_t value = 0;
    // The names are two characters long, so the number starts at 2. "CS5000" stores 5000; a bare
    // "CS" fails for want of digits, and "RB0" is below its minimum of 1.
    if (!ParseNumber(opt.substr(2), value) || value < n.min || value > kMaxOptionValue)
      return false;
    if (n.field != nullptr) s.*n.field = value;
    return true;
  }
  // An empty option ends up here too, so a comma after the stop bits with nothing behind it
  // refuses the text.
  return false;
}

}  // namespace

bool ParseOpenText(std::string_view text, LineSettings& out) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view device = Trim(text.substr(0, colon));
  if (!StartsWithNoCase(device, "COM")) return false;

  LineSettings s;
  int32_t port = 0;
  const std::string_view port_digits = Trim(device.substr(3));
  if (port_digits.size() > 2 || !ParseNumber(port_digits, port) || port < 1 || port > 99)
    return false;
  s.port = static_cast<int16_t>(port);

  // Speed, parity, data bits and stop bits by position; an empty or missing
  // field keeps its default, as the old port drivers allowed.
  const std::vector<std::string_view> fields = SplitFields(text.substr(colon + 1));
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string_view f = fields[i];
    // Options count only from the fifth field on: "COM1:9600,,,,BIN" is accepted, but in
    // "COM1:9600,BIN" the word is taken as the parity and refused.
    if (i >= 4) {
      if (!ParseOption(f, s)) return false;
      continue;
    }
    if (f.empty()) continue;
    int32_t n = 0;
    switch (i) {
      case 0: {
        if (!ParseNumber(f, n)) return false;
        bool standard = false;
        for (int32_t speed : kStandardSpeeds) standard = standard || speed == n;
        if (!standard) return false;
        s.baud = n;
        break;
      }
      case 1: {
        if (f.size() != 1) return false;
        const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
        if (std::string_view("NEOMS").find(p) == std::string_view::npos) return false;
        s.parity = p;
        break;
      }
      case 2:
        if (!ParseNumber(f, n) || n < 5 || n > 8) return false;
        s.data_bits = static_cast<int16_t>(n);
        break;
      case 3:
        if (!ParseNumber(f, n) || (n != 1 && n != 2)) return false;
        s.stop_bits = static_cast<int16_t>(n);
        break;
    }
  }
  // Set only here, so a refused text leaves the caller's settings as they were.
  out = s;
  return true;
}

std::string LineTarget(int16_t port) {
  const std::string name = "QMLINK_COM" + std::to_string(port);
  // A variable such as QMLINK_COM1 takes precedence, even when set to empty text. Without it ports
  // shift down by one, COM1 being /dev/ttyS0, so port must be at least 1.
  if (const char* target = std::getenv(name.c_str()); target != nullptr) return target;
  return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace qm
