/*
 * Converts between an issue entry and its fixed 20 bytes, padding or cutting each field so that
 * the next one keeps its place.
 */
#include "run/issue_entry.h"

#include "run/fixed_field.h"

namespace qm {

IssueEntry DecodeIssueEntry(std::string_view bytes) {
  // Padding first keeps every index below in range, even for empty text.
  const std::string e = FixedField(bytes, kIssueEntryLength);
  IssueEntry entry;
  entry.type = e[0];
  entry.code = e.substr(1, kIssueCodeLength);
  entry.news = e[1 + kIssueCodeLength];
  entry.symbol = e.substr(kCodeFieldLength, kSymbolFieldLength);
  return entry;
}

std::string EncodeIssueEntry(const IssueEntry& entry) {
  return CodeField(entry) + FixedField(entry.symbol, kSymbolFieldLength);
}

std::string CodeField(const IssueEntry& entry) {
  return std::string(1, entry.type) + FixedField(entry.code, kIssueCodeLength) + entry.news;
}

}  // namespace qm
