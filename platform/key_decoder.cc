#include "platform/key_decoder.h"

#include "platform/screen.h"

namespace qm {

namespace {

constexpr uint8_t kEscByte = 0x1b;
// Longer sequences are not keys; they are consumed to their end and dropped.
constexpr size_t kMaxSequence = 16;

std::string Extended(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

constexpr uint8_t kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75,
                  kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81,
                  kScanIns = 82, kScanDel = 83, kScanF1 = 59;

// Scan codes of <Alt>A to <Alt>Z: the keyboard's letter rows.
constexpr uint8_t kAltScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

std::string AltKey(uint8_t letter) {
  return Extended(kAltScan[(letter | 0x20) - 'a']);
}

// The key of a final byte shared by the CSI and SS3 forms ("\e[A", "\eOA").
std::string LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return Extended(kScanUp);
    case 'B': return Extended(kScanDown);
    case 'C': return Extended(kScanRight);
    case 'D': return Extended(kScanLeft);
    case 'H': return Extended(kScanHome);
    case 'F': return Extended(kScanEnd);
    default: return "";
  }
}

// "\e[n~" as xterm, rxvt and the Linux console send it.
std::string TildeKey(std::string_view params) {
  if (params.empty() || params.size() > 2) return "";
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') return "";
    n = n * 10 + (c - '0');
  }
  switch (n) {
    case 1: case 7: return Extended(kScanHome);
    case 4: case 8: return Extended(kScanEnd);
    case 2: return Extended(kScanIns);
    case 3: return Extended(kScanDel);
    case 5: return Extended(kScanPgUp);
    case 6: return Extended(kScanPgDn);
    case 11: case 12: case 13: case 14: case 15:
      return Extended(static_cast<uint8_t>(kScanF1 + n - 11));
    case 17: case 18: case 19: case 20: case 21:
      return Extended(static_cast<uint8_t>(kScanF1 + 5 + n - 17));
    default: return "";
  }
}

// The code-page byte that shows code point cp, 0 when there is none.
uint8_t CodePageByte(uint32_t cp) {
  for (int b = 0x80; b <= 0xFF; ++b)
    if (Cp437ToUnicode(static_cast<uint8_t>(b)) == cp) return static_cast<uint8_t>(b);
  return 0;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) Step(static_cast<uint8_t>(c));
}

std::string KeyDecoder::NextKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::TimeOut() {
  if (pending_ == "\x1b") {
    Push("\x1b");
  } else if (pending_ == "\x1bO") {
    Push(AltKey('O'));
  }
  pending_.clear();
  overlong_ = false;
  utf8_left_ = 0;
}

void KeyDecoder::Step(uint8_t b) {
  if (pending_.empty()) {
    Ground(b);
  } else if (static_cast<uint8_t>(pending_[0]) != kEscByte) {
    InUtf8(b);
  } else if (pending_.size() == 1) {
    AfterEsc(b);
  } else if (pending_[1] == '[') {
    InControlSequence(b);
  } else {
    InShiftSequence(b);
  }
}

void KeyDecoder::Ground(uint8_t b) {
  const bool after_cr = last_was_cr_;
  last_was_cr_ = false;
  switch (b) {
    case kEscByte: pending_.assign(1, static_cast<char>(b)); return;
    case '\r': Push("\r"); last_was_cr_ = true; return;
    case '\n': if (!after_cr) Push("\r"); return;
    case 8: case 127: Push("\b"); return;
    case 0: return;  // would read as the first half of an extended key
    default: break;
  }
  if (b >= 0x80 && bytes_ == KeyBytes::kUtf8) {
    // A stray continuation byte or an impossible lead byte is dropped.
    if (b >= 0xC2 && b <= 0xF4) {
      pending_.assign(1, static_cast<char>(b));
      utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      utf8_code_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
    }
    return;
  }
  Push(std::string(1, static_cast<char>(b)));
}

void KeyDecoder::AfterEsc(uint8_t b) {
  if (b == '[' || b == 'O') {
    pending_ += static_cast<char>(b);
    return;
  }
  pending_.clear();
  if (IsLetter(b)) {
    Push(AltKey(b));
  } else if (b < 0x20 || b == 0x7f) {
    // Esc and then a control key typed while the program was busy.
    Push("\x1b");
    Ground(b);
  }
  // Esc and another character: an <Alt> key the program has no code for.
}

void KeyDecoder::InControlSequence(uint8_t b) {
  // The Linux console's F1-F5: "\e[[A" to "\e[[E".
  if (pending_ == "\x1b[" && b == '[') {
    pending_ += '[';
    return;
  }
  if (pending_ == "\x1b[[") {
    pending_.clear();
    if (b >= 'A' && b <= 'E')
      Push(Extended(static_cast<uint8_t>(kScanF1 + b - 'A')));
    else if (b < 0x20 || b == 0x7f)
      Step(b);
    return;
  }
  if (b >= 0x20 && b <= 0x3f) {  // parameter and intermediate bytes
    if (pending_.size() < kMaxSequence)
      pending_ += static_cast<char>(b);
    else
      overlong_ = true;
    return;
  }
  const std::string params = pending_.substr(2);
  const bool overlong = overlong_;
  pending_.clear();
  overlong_ = false;
  if (b >= 0x40 && b <= 0x7e) {
    if (overlong) return;
    std::string key;
    if (b == '~')
      key = TildeKey(params);
    else if (params.empty() || params == "1")
      key = LetterKey(b);
    if (!key.empty()) Push(std::move(key));
    return;
  }
  // A byte that cannot be part of a sequence cuts it off; it counts afresh.
  Step(b);
}

void KeyDecoder::InShiftSequence(uint8_t b) {
  if ((b >= '0' && b <= '9') || b == ';') {
    if (pending_.size() < kMaxSequence)
      pending_ += static_cast<char>(b);
    else
      overlong_ = true;
    return;
  }
  const std::string params = pending_.substr(2);
  const bool overlong = overlong_;
  pending_.clear();
  overlong_ = false;
  if (b >= 0x40 && b <= 0x7e) {
    // Modified keys ("\eO1;2P") have scan codes of their own; not ours.
    if (overlong || !(params.empty() || params == "1")) return;
    std::string key;
    if (b >= 'P' && b <= 'S')
      key = Extended(static_cast<uint8_t>(kScanF1 + b - 'P'));
    else
      key = LetterKey(b);
    if (!key.empty()) Push(std::move(key));
    return;
  }
  // Esc "O" and then a byte no sequence has: the user typed <Alt>O.
  if (params.empty()) Push(AltKey('O'));
  Step(b);
}

void KeyDecoder::InUtf8(uint8_t b) {
  if ((b & 0xC0) != 0x80) {
    pending_.clear();
    utf8_left_ = 0;
    Step(b);
    return;
  }
  utf8_code_ = (utf8_code_ << 6) | (b & 0x3F);
  if (--utf8_left_ > 0) return;
  pending_.clear();
  if (const uint8_t byte = CodePageByte(utf8_code_); byte != 0) Push(std::string(1, static_cast<char>(byte)));
}

}  // namespace qm
