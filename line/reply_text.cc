/*
 * Find, Mid and MidFrom turn positions into string offsets through Index and answer a start past
 * the end with 0 or an empty view, so callers can chain searches without bounds checks. The views
 * point into the caller's text and must not outlive it.
 */
#include "line/reply_text.h"

#include <cmath>
#include <limits>

#include "platform/parse_value.h"
#include "run/fixed_field.h"

namespace qm {

namespace {

size_t Index(int32_t pos) { return pos < 1 ? 0 : static_cast<size_t>(pos - 1); }

// Drops one leading blank at most; a minus sign stays.
std::string WithoutSign(std::string text) {
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

int32_t Find(std::string_view text, std::string_view what, int32_t from) {
  const size_t start = Index(from);
  // Also keeps an empty what from being found just behind the last character.
  if (start >= text.size()) return 0;
  const size_t at = text.find(what, start);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

int32_t NextCr(std::string_view text, int32_t after) {
  // A 0 from a failed search starts again at the first character.
  return Find(text, "\r", after < 0 ? 1 : after + 1);
}

std::string_view Mid(std::string_view text, int32_t start, int32_t length) {
  const size_t from = Index(start);
  // A negative length cast to size_t would be huge and return the whole rest.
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

double DecimalDivisor(char decimal_code) {
  int32_t n = static_cast<unsigned char>(decimal_code) - 65;
  // Codes below "A" are read as digits, since % would keep a negative n negative: "3" gives 28, 28
  // % 8 is 4, so 10000.
  if (n < 0) n = static_cast<int32_t>(std::lround(ParseNumber(std::string(1, decimal_code)) + 25));
  return std::pow(10.0, n % 8);
}

bool Holds(std::string_view reply, std::string_view text) { return Find(reply, text) != 0; }

std::string_view TrimLeading(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimTrailing(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

float ReadSingle(std::string_view text) {
  // Compared as double, before the cast, because converting a value outside float's range is
  // undefined.
  constexpr double kMax = std::numeric_limits<float>::max();
  const double value = ParseNumber(text);
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

std::string DecimalText(float value) { return WithoutSign(NumberText(value)); }

std::string DecimalText(double value) { return WithoutSign(NumberText(value)); }

}  // namespace qm
