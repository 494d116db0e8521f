/*
 * Builds up page text in strings the caller owns and turns numbers into the forms the pages show.
 * PutEndingAt only works out a starting column and leaves the padding to PutAt, and SignedFixed
 * adds its sign to what Fixed has already rounded.
 */
#include "host/service/page_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace qmhost {

void AddLine(std::string& page, std::string_view text) {
  page.append(text);
  page.append("\r\n");
}

void PutAt(std::string& line, size_t column, std::string_view value) {
  // With column 10, a line of 3 characters gets 6 blanks and one of 9 gets none. A line of 10 gets
  // one blank, and value then starts at 12.
  if (line.size() < column) {
    line.append(column - 1 - line.size(), ' ');
  } else {
    line.push_back(' ');
  }
  line.append(value);
}

void PutEndingAt(std::string& line, size_t column, std::string_view value) {
  // "12.50" ending at column 20 starts at 16. A value as wide as column or wider starts at 1,
  // which keeps the unsigned subtraction from wrapping.
  const size_t start = value.size() >= column ? 1 : column - value.size() + 1;
  PutAt(line, start, value);
}

std::string Padded(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // A value that rounds to zero is written without a minus sign.
  std::string s = text;
  // With two decimals, -0.001 comes out as "-0.00" and is returned as "0.00".
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string SignedFixed(double value, int decimals) {
  std::string s = Fixed(value, decimals);
  // The sign depends on the rounded digits, so 0.001 at two decimals stays "0.00" without a plus.
  if (s[0] != '-' && s.find_first_not_of("0.") != std::string::npos) s.insert(0, "+");
  return s;
}

std::string Whole(int64_t value) { return std::to_string(value); }

std::string Upper(std::string_view text) {
  std::string s(text);
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.empty() || text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// The result is a view into the caller's text and lasts only as long as that does.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace qmhost
