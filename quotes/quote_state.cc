#include "quotes/quote_state.h"

#include "quotes/reply_text.h"

namespace qm {

namespace {

const std::string& Entry(const Run& run, int32_t p) {
  static const std::string kNone;
  const std::vector<std::string>& list = run.shared.IssueList;
  if (p < 1 || static_cast<size_t>(p) > list.size()) return kNone;
  return list[static_cast<size_t>(p - 1)];
}

std::string Field(const Run& run, int32_t p, size_t offset, size_t length) {
  const std::string& entry = Entry(run, p);
  if (offset >= entry.size()) return std::string(length, ' ');
  return PadOrCut(std::string_view(entry).substr(offset), length);
}

}  // namespace

char TypeLetterOf(const Run& run, int32_t p) {
  const std::string& entry = Entry(run, p);
  return entry.empty() ? ' ' : entry[0];
}

std::string CodeFieldOf(const Run& run, int32_t p) { return Field(run, p, 0, kCodeFieldLength); }

std::string SymbolFieldOf(const Run& run, int32_t p) {
  return Field(run, p, kCodeFieldLength, kSymbolFieldLength);
}

}  // namespace qm
