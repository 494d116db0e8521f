/*
 * Searches, cuts, pads and trims text, and reads numbers from it that stay within the range of
 * their type. Positions count from 1 and 0 means not found, so a result of Find or NextCr must be
 * checked for 0 before it goes on to Mid, MidFrom or CharAt. The functions that return a
 * string_view copy nothing, so the text must outlive the view. No state is kept between calls.
 */
#include "quotes/reply_text.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "platform/parse_value.h"

namespace qm {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A position below 1 counts as 1, so that pos - 1 cannot wrap round to a huge size_t.
size_t Index(int32_t pos) { return pos < 1 ? 0 : static_cast<size_t>(pos - 1); }

std::string WithoutSign(std::string text) {
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

int32_t Find(std::string_view text, std::string_view what, int32_t from) {
  const size_t start = Index(from);
  if (start >= text.size()) return 0;
  const size_t at = text.find(what, start);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

int32_t NextCr(std::string_view text, int32_t after) {
  // Starting one past after lets a caller walk from CR to CR: in "AB\rC\r", 0 gives 3, 3 gives 5
  // and 5 gives 0.
  return Find(text, "\r", after < 0 ? 1 : after + 1);
}

std::string_view Mid(std::string_view text, int32_t start, int32_t length) {
  const size_t from = Index(start);
  // substr throws when it starts beyond the end; here such a start gives an empty view. A length
  // that runs past the end is simply cut.
  if (from >= text.size() || length <= 0) return {};
  return text.substr(from, static_cast<size_t>(length));
}

std::string_view MidFrom(std::string_view text, int32_t start) {
  const size_t from = Index(start);
  if (from >= text.size()) return {};
  return text.substr(from);
}

char CharAt(std::string_view text, int32_t pos) {
  if (pos < 1 || static_cast<size_t>(pos) > text.size()) return '\0';
  return text[static_cast<size_t>(pos - 1)];
}

std::string PadOrCut(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string_view TrimLeading(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimTrailing(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

double ReadNumber(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::string number;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    // Only a minus is copied, because from_chars does not accept a leading plus.
    if (text[pos] == '-') number.push_back('-');
    ++pos;
  }
  size_t digits = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    number.push_back(text[pos++]);
    ++digits;
  }
  if (pos < text.size() && text[pos] == '.') {
    number.push_back('.');
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) {
      number.push_back(text[pos++]);
      ++digits;
    }
  }
  // Digits on both sides of the point count, so ".5" is a number, while "-", "." and blank text
  // read as 0.
  if (digits == 0) return 0;
  if (pos < text.size()) {
    const char e = text[pos];
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
      size_t look = pos + 1;
      // The exponent is built apart and joined only if digits follow it: "1.5D+3" becomes
      // "1.5e+3", while "12E" stays 12. from_chars does not know the letter D.
      std::string exponent = "e";
      if (look < text.size() && (text[look] == '+' || text[look] == '-')) exponent += text[look++];
      const size_t exponent_start = look;
      while (look < text.size() && IsDigit(text[look])) exponent += text[look++];
      if (look > exponent_start) number += exponent;
    }
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the nearest the type can hold.
    const bool tiny = number.find("e-") != std::string::npos;
    if (tiny) return 0;
    return number[0] == '-' ? -std::numeric_limits<double>::max()
                            : std::numeric_limits<double>::max();
  }
  // Turns a negative zero, as from "-0", into plain 0.
  return value == 0 ? 0 : value;
}

float ReadSingle(std::string_view text) {
  constexpr double kMax = std::numeric_limits<float>::max();
  const double value = ReadNumber(text);
  // Clamped before the cast, since converting a double outside the range of float is undefined.
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

std::string DecimalText(float value) { return WithoutSign(NumberText(value)); }

std::string DecimalText(double value) { return WithoutSign(NumberText(value)); }

}  // namespace qm
