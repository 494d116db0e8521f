// Reading service replies by position. The retrieval tasks find words and
// columns in a reply the way the service's pages are laid out:
// positions count from 1 and 0 means "not there", so that a position found in
// one search can start the next. Numbers are read the way the pages print
// them and written back as the program's files show them.
#ifndef QM_LINE_REPLY_TEXT_H_
#define QM_LINE_REPLY_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/parse_value.h"

namespace qm {

// Position (from 1) of the first occurrence of what in text that starts at or
// after from (a from below 1 counts as 1); 0 when there is none. An empty what
// is found at from itself while from lies inside the text.
int32_t Find(std::string_view text, std::string_view what, int32_t from = 1);

// Whether reply holds text anywhere: the tasks tell the service's answers
// apart by such words.
bool Holds(std::string_view reply, std::string_view text);

// Position of the first CR that comes after position after (the search starts
// at after + 1); 0 when there is none.
int32_t NextCr(std::string_view text, int32_t after);

// Up to length characters of text from position start (from 1). Shorter, or
// empty, where the text ends; a start below 1 counts as 1.
std::string_view Mid(std::string_view text, int32_t start, int32_t length);
// Everything from position start to the end.
std::string_view MidFrom(std::string_view text, int32_t start);

// The character at position pos, or '\0' outside the text.
char CharAt(std::string_view text, int32_t pos);

std::string_view TrimLeading(std::string_view text);
std::string_view TrimTrailing(std::string_view text);

// The divisor that a futures record's price code "0" takes from the decimal
// code after it: 10 to the power (code - 65) mod 8, a digit counting as its
// value + 25 ("A" 1, "C" 100, "0" 10, "7" 1).
double DecimalDivisor(char decimal_code);

// ParseNumber (platform/parse_value.h) as a single, held at the largest
// single when it is larger.
float ReadSingle(std::string_view text);

// A number's shortest decimal text (platform NumberText) without the blank
// that begins the text of a number that is not negative: ".5", "98", "-2.25".
std::string DecimalText(float value);
std::string DecimalText(double value);

}  // namespace qm

#endif  // QM_LINE_REPLY_TEXT_H_
