/*
 * Converts between an IssueEntry and its 20 bytes, using the same widths in both directions, so a
 * full-length entry decodes and encodes back unchanged.
 */
#include "run/issue_entry.h"

#include <array>

#include "run/fixed_field.h"

namespace qm {

IssueEntry DecodeIssueEntry(std::string_view bytes) {
  // Blank-padded on the stack: every issue is decoded several times a run.
  std::array<char, kIssueEntryLength> e;
  e.fill(' ');
  // Copies at most 20 bytes: "SIBM" overwrites 4 blanks and leaves 16, and anything longer is cut.
  bytes.copy(e.data(), e.size());
  IssueEntry entry;
  entry.type = e[0];
  entry.code.assign(e.data() + 1, kIssueCodeLength);
  entry.news = e[1 + kIssueCodeLength];
  entry.symbol.assign(e.data() + kCodeFieldLength, kSymbolFieldLength);
  return entry;
}

std::string EncodeIssueEntry(const IssueEntry& entry) {
  return CodeField(entry) + FixedField(entry.symbol, kSymbolFieldLength);
}

std::string CodeField(const IssueEntry& entry) {
  return std::string(1, entry.type) + FixedField(entry.code, kIssueCodeLength) + entry.news;
}

}  // namespace qm
