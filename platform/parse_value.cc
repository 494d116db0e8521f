#include "platform/parse_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qm {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

// Appends the digits at text[*pos] to out; returns how many there were.
size_t TakeDigits(std::string_view text, size_t* pos, std::string* out) {
  const size_t start = *pos;
  while (*pos < text.size() && IsDigit(text[*pos])) out->push_back(text[(*pos)++]);
  return *pos - start;
}

// The value of a text of digits with at most one point; digits alone never
// fail, so only a magnitude too large for a double does, held at its largest.
double DigitsValue(const std::string& digits) {
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    return std::numeric_limits<double>::max();
  }
  return value;
}

// A fraction numerator/denominator at text[pos], both plain digits and the
// denominator not 0.
bool ReadFraction(std::string_view text, size_t pos, double* value) {
  std::string numerator, denominator;
  if (TakeDigits(text, &pos, &numerator) == 0) return false;
  if (pos >= text.size() || text[pos] != '/') return false;
  ++pos;
  if (TakeDigits(text, &pos, &denominator) == 0) return false;
  const double below = DigitsValue(denominator);
  if (below == 0) return false;
  *value = DigitsValue(numerator) / below;
  return true;
}

// True when text[pos] is a thousands separator: after a digit, before exactly
// three digits.
bool IsSeparator(std::string_view text, size_t pos) {
  if (pos == 0 || text[pos] != ',' || !IsDigit(text[pos - 1])) return false;
  for (size_t k = 1; k <= 3; ++k) {
    if (pos + k >= text.size() || !IsDigit(text[pos + k])) return false;
  }
  return pos + 4 >= text.size() || !IsDigit(text[pos + 4]);
}

float ToSingle(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  if (value == 0) return 0.0f;  // never a negative zero
  return static_cast<float>(value);
}

// Turns the shortest text that std::to_chars gave into the written form.
std::string Written(const char* first, const char* last) {
  std::string text(first, last);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  if (negative && text == "0") return " 0";
  return (negative ? "-" : " ") + text;
}

}  // namespace

float ParseValue(std::string_view field) {
  size_t pos = SkipBlanks(field, 0);
  bool negative = false;
  if (pos < field.size() && (field[pos] == '+' || field[pos] == '-')) {
    negative = field[pos] == '-';
    ++pos;
  }
  const size_t number_start = pos;
  std::string digits;
  while (pos < field.size()) {
    if (IsDigit(field[pos])) {
      digits.push_back(field[pos++]);
    } else if (IsSeparator(field, pos)) {
      ++pos;
    } else {
      break;
    }
  }
  double value = 0;
  if (pos < field.size() && field[pos] == '.') {
    ++pos;
    std::string decimals;
    TakeDigits(field, &pos, &decimals);
    if (digits.empty() && decimals.empty()) return 0.0f;
    value = DigitsValue("0" + digits + "." + decimals + "0");
  } else {
    if (digits.empty()) return 0.0f;
    double fraction = 0;
    if (pos < field.size() && field[pos] == '/' && ReadFraction(field, number_start, &fraction)) {
      value = fraction;  // "3/8": the digits read so far were the numerator
    } else {
      value = DigitsValue(digits);
      const size_t after_blanks = SkipBlanks(field, pos);
      if (after_blanks > pos && ReadFraction(field, after_blanks, &fraction)) {
        value += fraction;
      }
    }
  }
  return ToSingle(negative ? -value : value);
}

double ParseNumber(std::string_view text) {
  size_t pos = SkipBlanks(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::string digits = "0";
  size_t count = TakeDigits(text, &pos, &digits);
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    digits.push_back('.');
    count += TakeDigits(text, &pos, &digits);
    digits.push_back('0');
  }
  if (count == 0) return 0;
  const double value = DigitsValue(digits);
  if (value == 0) return 0;
  return negative ? -value : value;
}

std::string NumberText(float value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return Written(text, result.ptr);
}

std::string NumberText(double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return Written(text, result.ptr);
}

std::string NumberText(int32_t value) {
  const std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

}  // namespace qm
