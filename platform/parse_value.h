// Numbers in text: reading the price and volume fields that service pages
// print, reading a plain number at the start of a text, and writing numbers
// the way the program's files and screens show them (" 45.375", "-.25").
#ifndef QM_PLATFORM_PARSE_VALUE_H_
#define QM_PLATFORM_PARSE_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The value a service price or volume field shows: leading blanks skipped,
// an optional sign, digits with optional thousands separators (a "," taken
// only between digits and before exactly three digits: "1,234,500"), then
// either a decimal part ("45.375", ".5", "45.") or a fraction, alone ("3/8")
// or after the whole number and blanks ("45 3/8", "-45 3/8" is -45.375).
// Whatever follows is ignored; a fraction with denominator 0 is not one.
// Gives 0 when the field starts with no number; values beyond the range of
// a single are held at its largest magnitude.
float ParseValue(std::string_view field);

// The plain number at the start of a text: leading blanks skipped, an
// optional sign, digits, an optional decimal part; no separators, fractions or
// exponents ("12,5" gives 12, "3/8" gives 3). 0 when there is none. A double,
// so that 32-bit counts and yyyymmdd numbers come back exactly.
double ParseNumber(std::string_view text);

// A number in its shortest decimal form that reads back to the same value,
// with no zero before the point of a magnitude below 1 and no exponent; a
// value that is not negative (0 included, also -0) begins with a blank:
// 0.5 gives " .5", 12 gives " 12", -0.25 gives "-.25". The float form gives
// the shortest text of the single (45.1f gives " 45.1"). Infinities give
// " inf" and "-inf", not-a-number " nan" (or "-nan").
std::string NumberText(float value);
std::string NumberText(double value);
std::string NumberText(int32_t value);

}  // namespace qm

#endif  // QM_PLATFORM_PARSE_VALUE_H_
