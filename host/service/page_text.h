// Small tools the databases' pages are written with: lines ended CR LF,
// values set at fixed columns, and numbers in the forms the pages show.
// Columns count from 1, as the program's readers count them.
#ifndef QM_HOST_PAGE_TEXT_H_
#define QM_HOST_PAGE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qmhost {

// Appends text and CR LF to page.
void AddLine(std::string& page, std::string_view text);

// Pads line with blanks up to column - 1, then appends value, so that value
// starts at column. A line already that long gets one blank first.
void PutAt(std::string& line, size_t column, std::string_view value);

// Pads line so that value ends at column (right-aligned), as PutAt.
void PutEndingAt(std::string& line, size_t column, std::string_view value);

// text blank-padded or cut to width.
std::string Padded(std::string_view text, size_t width);

// value with exactly decimals digits after the point ("123.50").
std::string Fixed(double value, int decimals);

// value with a sign ("+1.25", "-0.50", "0.00").
std::string SignedFixed(double value, int decimals);

// A whole number in digits.
std::string Whole(int64_t value);

// text in capitals.
std::string Upper(std::string_view text);

// Whether text starts with prefix, capitals and small letters alike; an
// empty prefix starts nothing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// text without its leading and trailing blanks.
std::string_view Trimmed(std::string_view text);

}  // namespace qmhost

#endif  // QM_HOST_PAGE_TEXT_H_
