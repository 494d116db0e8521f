// The line a caller is typing at a network or service prompt: printable
// characters collect up to a bound, backspace and delete take the last one
// back, CR ends the line. Every prompt of the host edits its input this way,
// so a caller that never sends CR cannot make a line grow without end.
#ifndef QM_HOST_TYPED_LINE_H_
#define QM_HOST_TYPED_LINE_H_

#include <cstddef>
#include <string>

#include "host/service/outbox.h"

namespace qmhost {

struct TypedLine {
  std::string text;
  bool overflow = false;  // characters past the bound were dropped
};

enum class Echo : bool { kOff = false, kOn = true };

// Feeds one 7-bit character. Returns true when CR ended the line; the caller
// then reads line.text (and line.overflow) and calls ClearLine. With Echo::kOn
// a kept character is echoed, an erased one as BS blank BS, and CR as CR LF;
// with Echo::kOff only CR LF is echoed. Line feeds and other control
// characters are ignored; Ctrl-U and Ctrl-X drop the whole line.
bool TypeInto(TypedLine& line, char c, size_t limit, Echo echo, Outbox& out);

// Empties the line for the next prompt.
void ClearLine(TypedLine& line);

// Text without leading and trailing blanks, in capitals: how the networks and
// the service compare names.
std::string Normalized(const std::string& text);

}  // namespace qmhost

#endif  // QM_HOST_TYPED_LINE_H_
