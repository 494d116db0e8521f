// lastupdt.dat under DataPath: the continuation record a retrieval task
// leaves when it stops before the end of its list, from which the menu
// program starts the next run. Its first character is the letter of the task
// that is to continue: "X" for the quote task (the quote date and the issue
// list entries still to price, below), "N" or "s" for the history task (its
// whole task record, whose layout the history task owns).
#ifndef QM_RUN_LAST_UPDATE_H_
#define QM_RUN_LAST_UPDATE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/issue_entry.h"
#include "run/shared_block.h"

namespace qm {

inline constexpr std::string_view kLastUpdateName = "lastupdt.dat";

// DataPath + "lastupdt.dat".
std::string LastUpdatePath(const SharedBlock& shared);

// The quote task's form: "X", the 8-character quote date, then one 20-byte
// IssueEntry per issue still to price; the count follows from the length.
inline constexpr char kQuoteContinuationLetter = 'X';
inline constexpr size_t kQuoteDateLength = 8;
inline constexpr size_t kQuoteContinuationHead = 1 + kQuoteDateLength;

struct QuoteContinuation {
  std::string quote_date;            // mm/dd/yy
  std::vector<std::string> entries;  // encoded IssueEntrys, in list order
};

std::string EncodeQuoteContinuation(const QuoteContinuation& c);
// The parts of that form, for a record built in place: "X" and the quote
// date, and one entry appended, blank-padded or cut to its 20 bytes.
std::string QuoteContinuationHead(std::string_view quote_date);
void AppendQuoteEntry(std::string& record, std::string_view entry);
// False when bytes is not the quote task's form (another letter, a cut-off
// entry).
bool DecodeQuoteContinuation(std::string_view bytes, QuoteContinuation& out);

}  // namespace qm

#endif  // QM_RUN_LAST_UPDATE_H_
