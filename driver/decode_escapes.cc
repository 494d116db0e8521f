#include "driver/decode_escapes.h"

#include <algorithm>

namespace qm {

namespace {

// Reads the code of the escape whose "[" stands just before text[pos]; false
// when the number lies outside 0 to 255. The digits are rounded as written,
// so that any number of them, however long, is read exactly.
bool ReadCode(std::string_view text, size_t pos, unsigned char* code) {
  auto skip_blanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  skip_blanks();
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int whole = 0;               // held at 1000 once it is out of reach anyway
  int first_decimal = 0;       // the digit after the point
  bool more_decimals = false;  // a digit other than 0 after that one
  bool digits = false, point = false;
  size_t decimals = 0;
  for (;; ++pos) {
    skip_blanks();
    if (pos >= text.size()) break;
    const char c = text[pos];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        whole = std::min(whole * 10 + (c - '0'), 1000);
      } else if (decimals++ == 0) {
        first_decimal = c - '0';
      } else if (c != '0') {
        more_decimals = true;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) {
    *code = 0;
    return true;
  }
  // Nearest whole number, a half going to the even one.
  if (first_decimal > 5 || (first_decimal == 5 && (more_decimals || whole % 2 == 1))) {
    ++whole;
  }
  if (negative && whole != 0) return false;
  if (whole > 255) return false;
  *code = static_cast<unsigned char>(whole);
  return true;
}

}  // namespace

std::string DecodeEscapes(std::string_view text) {
  // work[pos..] is the text still to decode; out holds what is settled. A
  // made character is written over its "]" so that it is read again as part
  // of the rest, which never moves a byte and keeps decoding linear.
  std::string work(text);
  std::string out;
  out.reserve(work.size());
  size_t pos = 0;
  // The first "]" after the last "[" looked at, kept while work is unchanged so
  // that a run of refused escapes does not search the same stretch again.
  size_t close = std::string::npos;
  for (;;) {
    const size_t open = work.find('[', pos);
    if (open == std::string::npos) break;
    if (close == std::string::npos || close < open) close = work.find(']', open + 1);
    // With no "]" after this "[", no later "[" has one either.
    if (close == std::string::npos) break;
    unsigned char code;
    if (!ReadCode(work, open + 1, &code)) {
      out.append(work, pos, open + 1 - pos);
      pos = open + 1;
      continue;
    }
    out.append(work, pos, open - pos);
    work[close] = static_cast<char>(code);
    pos = close;
    close = std::string::npos;
  }
  out.append(work, pos, std::string::npos);
  return out;
}

}  // namespace qm
