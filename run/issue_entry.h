// The 20-byte issue list entry: how the menu program names one issue to price
// in IssueList, and how lastupdt.dat stores the entries a stopped quote task
// left. Described once here for qmlink, hub and the tests alike.
#ifndef QM_RUN_ISSUE_ENTRY_H_
#define QM_RUN_ISSUE_ENTRY_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Bytes (from 1): 1 type letter, 2-9 issue code, 10 news flag, 11-20 service
// symbol. Bytes 1-10 are the CodeField, 11-20 the SymbolField.
inline constexpr size_t kIssueEntryLength = 20;
inline constexpr size_t kIssueCodeLength = 8;
inline constexpr size_t kCodeFieldLength = 10;
inline constexpr size_t kSymbolFieldLength = 10;
inline constexpr char kNewsWanted = 'n';

struct IssueEntry {
  char type = ' ';     // S, W, V, X, M, B, O or T
  std::string code;    // the issue code, kIssueCodeLength characters
  char news = ' ';     // kNewsWanted: fetch the issue's headlines
  // The service symbol, kSymbolFieldLength characters; for type V the first 9
  // are the futures symbol and the 10th the price code digit.
  std::string symbol;
};

// The entry in bytes; a shorter text is read as if blank-padded.
IssueEntry DecodeIssueEntry(std::string_view bytes);
// The entry's kIssueEntryLength bytes, each field blank-padded or cut.
std::string EncodeIssueEntry(const IssueEntry& entry);
// Bytes 1-10 (type letter, code, news flag) of an encoded entry.
std::string CodeField(const IssueEntry& entry);
// The news flag of an encoded entry, read in place (a blank when the entry
// is too short to have one).
inline char NewsFlagOf(std::string_view bytes) {
  return bytes.size() > 1 + kIssueCodeLength ? bytes[1 + kIssueCodeLength] : ' ';
}

}  // namespace qm

#endif  // QM_RUN_ISSUE_ENTRY_H_
