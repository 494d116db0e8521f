#include "quotes/quote_state.h"

#include "quotes/reply_text.h"

namespace qm {

namespace {

std::string Field(const Run& run, int32_t p, size_t offset, size_t length) {
  const std::string& entry = run.shared.IssueList[static_cast<size_t>(p - 1)];
  if (offset >= entry.size()) return std::string(length, ' ');
  return PadOrCut(std::string_view(entry).substr(offset), length);
}

}  // namespace

char TypeLetterOf(const Run& run, int32_t p) {
  const std::string& entry = run.shared.IssueList[static_cast<size_t>(p - 1)];
  return entry.empty() ? ' ' : entry[0];
}

std::string CodeFieldOf(const Run& run, int32_t p) { return Field(run, p, 0, kCodeFieldLength); }

std::string SymbolFieldOf(const Run& run, int32_t p) {
  return Field(run, p, kCodeFieldLength, kSymbolFieldLength);
}

}  // namespace qm
