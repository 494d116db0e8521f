/*
 * Edits prompt input one character at a time, keeping all state in the caller's TypedLine, and
 * folds finished text for comparison.
 */
#include "host/service/typed_line.h"

#include <cctype>

namespace qmhost {

namespace {

constexpr char kBackspace = 8;
constexpr char kDelete = 127;
constexpr char kCtrlU = 21;
constexpr char kCtrlX = 24;

}  // namespace

bool TypeInto(TypedLine& line, char c, size_t limit, Echo echo, Outbox& out) {
  if (c == '\r') {
    Put(out, "\r\n");
    return true;
  }
  if (c == kBackspace || c == kDelete) {
    // On an empty line nothing is echoed, so erasing cannot eat into the prompt.
    if (!line.text.empty()) {
      line.text.pop_back();
      if (echo == Echo::kOn) Put(out, "\b \b");
    }
    return false;
  }
  if (c == kCtrlU || c == kCtrlX) {
    ClearLine(line);
    return false;
  }
  if (c < 32 || c > 126) return false;
  // Erasing makes room again but leaves overflow set until ClearLine: with limit 3, "ABCD" then
  // backspace gives "AB", still marked.
  if (line.text.size() >= limit) {
    line.overflow = true;
    return false;
  }
  line.text.push_back(c);
  if (echo == Echo::kOn) out.bytes.push_back(c);
  return false;
}

void ClearLine(TypedLine& line) {
  line.text.clear();
  line.overflow = false;
}

std::string Normalized(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string s = text.substr(b, e - b);
  // toupper is undefined for negative char values other than EOF, hence the unsigned cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace qmhost
