#include "run/issue_entry.h"

namespace qm {

namespace {

std::string Padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

IssueEntry DecodeIssueEntry(std::string_view bytes) {
  const std::string e = Padded(bytes, kIssueEntryLength);
  IssueEntry entry;
  entry.type = e[0];
  entry.code = e.substr(1, kIssueCodeLength);
  entry.news = e[1 + kIssueCodeLength];
  entry.symbol = e.substr(kCodeFieldLength, kSymbolFieldLength);
  return entry;
}

std::string EncodeIssueEntry(const IssueEntry& entry) {
  return CodeField(entry) + Padded(entry.symbol, kSymbolFieldLength);
}

std::string CodeField(const IssueEntry& entry) {
  return std::string(1, entry.type) + Padded(entry.code, kIssueCodeLength) + entry.news;
}

}  // namespace qm
