// The escape coding of the modem strings: the menu program stores a control
// character as "[" decimal code "]" ([13] for carriage return). The run
// driver decodes each modem string once at start and uses only the copy.
#ifndef QM_DRIVER_DECODE_ESCAPES_H_
#define QM_DRIVER_DECODE_ESCAPES_H_

#include <string>
#include <string_view>

namespace qm {

// The text with each escape replaced by its character, from the left: "["
// and the first "]" after it, with the number that starts after the "["
// (blanks inside it skipped, an optional sign, an optional decimal part
// rounded to the nearest whole, halves to even; no digits give 0; whatever
// follows the number up to the "]" is dropped) becoming the character of that
// code: "ATZ[13]" gives "ATZ" and CR, "[]" gives the character 0.
// A character made this way takes part in the escapes that follow: "[91]13]"
// gives "[13]" and then CR. A "[" with no "]" after it, a "]" with no "["
// before it, and a "[" whose number lies outside 0 to 255 ("[300]", "[-5]")
// stay as they are, and decoding goes on after that "[". Ends on every text,
// in time proportional to its length.
std::string DecodeEscapes(std::string_view text);

}  // namespace qm

#endif  // QM_DRIVER_DECODE_ESCAPES_H_
