#include "quotes/quote_state.h"

namespace qm {

namespace {

// Entry p (from 1) of the shared list, decoded; all blanks outside the list.
IssueEntry EntryAt(const Run& run, int32_t p) {
  const std::vector<std::string>& list = run.shared.IssueList;
  if (p < 1 || static_cast<size_t>(p) > list.size()) return DecodeIssueEntry("");
  return DecodeIssueEntry(list[static_cast<size_t>(p - 1)]);
}

}  // namespace

char TypeLetterOf(const Run& run, int32_t p) { return EntryAt(run, p).type; }

std::string CodeFieldOf(const Run& run, int32_t p) { return CodeField(EntryAt(run, p)); }

std::string SymbolFieldOf(const Run& run, int32_t p) { return EntryAt(run, p).symbol; }

}  // namespace qm
