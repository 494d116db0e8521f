/*
 * Builds and parses the quote task's continuation record and gives the path of its file. Entries
 * follow a 9-byte head at a fixed 20 bytes each, and that width is all the decoder has to find
 * them by.
 */
#include "run/last_update.h"

#include "run/fixed_field.h"

namespace qm {

std::string LastUpdatePath(const SharedBlock& shared) {
  return shared.DataPath + std::string(kLastUpdateName);
}

std::string QuoteContinuationHead(std::string_view quote_date) {
  return kQuoteContinuationLetter + FixedField(quote_date, kQuoteDateLength);
}

void AppendQuoteEntry(std::string& record, std::string_view entry) {
  const std::string_view kept = entry.substr(0, kIssueEntryLength);
  record += kept;
  record.append(kIssueEntryLength - kept.size(), ' ');
}

std::string EncodeQuoteContinuation(const QuoteContinuation& c) {
  std::string record = QuoteContinuationHead(c.quote_date);
  record.reserve(kQuoteContinuationHead + c.entries.size() * kIssueEntryLength);
  for (const std::string& e : c.entries) AppendQuoteEntry(record, e);
  return record;
}

bool DecodeQuoteContinuation(std::string_view bytes, QuoteContinuation& out) {
  // The length test must come first, as it guards both bytes[0] and the unsigned subtraction. 49
  // bytes hold (49 - 9) / 20 = 2 entries.
  if (bytes.size() < kQuoteContinuationHead || bytes[0] != kQuoteContinuationLetter ||
      (bytes.size() - kQuoteContinuationHead) % kIssueEntryLength != 0) {
    return false;
  }
  // out is first touched here, so a refused record leaves it as it was.
  out.quote_date = std::string(bytes.substr(1, kQuoteDateLength));
  out.entries.clear();
  for (size_t at = kQuoteContinuationHead; at < bytes.size(); at += kIssueEntryLength)
    out.entries.emplace_back(bytes.substr(at, kIssueEntryLength));
  return true;
}

}  // namespace qm
