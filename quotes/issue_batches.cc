/*
 * Turns the stretch of like-typed issues at task.i into the text one pricing pass will send.
 * BuildBatch gathers the trimmed symbols, each behind a blank, and the closing switch turns that
 * leading blank into the type's mark or moves the words to work lists. It leaves task.i where it
 * is, so the caller moves on from batch_start and batch_size.
 */
#include "quotes/issue_batches.h"

#include <string>
#include <string_view>

#include "line/reply_text.h"

namespace qm {

namespace {

bool IsLongBatchType(char type) { return type == 'X' || type == 'W' || type == 'V'; }

// A type S entry whose symbol starts with a blank or a control character is
// asked for under its issue code.
void FillStockSymbol(Run& run, int32_t p) {
  std::string& bytes = run.shared.IssueList[static_cast<size_t>(p - 1)];
  IssueEntry entry = DecodeIssueEntry(bytes);
  // Compared unsigned, so a byte above 127 counts as a real symbol and not as a negative value
  // below '!'.
  if (static_cast<unsigned char>(entry.symbol[0]) >= '!') return;
  const std::string_view code = TrimTrailing(std::string_view(entry.code).substr(0, 5));
  // Overwrites in place to keep the field's width: code "AB" over ten blanks gives "AB" and eight
  // blanks.
  entry.symbol.replace(0, code.size(), code);
  bytes = EncodeIssueEntry(entry);
}

bool IsAverage(std::string_view word) {
  const std::string_view first3 = word.substr(0, 3);
  return first3 == "IND" || first3 == "UTL" || first3 == "TRN" || word.substr(0, 2) == "65";
}

// Splits the words of a type X batch between the averages and the futures
// databases.
void SplitIndexBatch(QuoteTask& task) {
  task.averages_list.clear();
  task.pending_list.clear();
  const std::string_view text = task.batch_text;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    if (!word.empty()) {
      std::string& list = IsAverage(word) ? task.averages_list : task.pending_list;
      list += ' ';
      list += word;
    }
    pos = end + 1;
  }
  // Each mark replaces the blank before the first word: " INDU ABC 65X" leaves "@INDU 65X" for
  // averages and "oABC" for futures.
  task.batch_text[0] = '@';
  if (!task.averages_list.empty()) task.averages_list[0] = '@';
  if (!task.pending_list.empty()) task.pending_list[0] = 'o';
}

}  // namespace

void BuildBatch(Run& run, QuoteTask& task) {
  task.batch_text.clear();
  task.futures_flag = 0;
  task.batch_start = task.i;
  task.batch_type = TypeLetterOf(run, task.i);
  const char type = task.batch_type;
  const int32_t most = IsLongBatchType(type) ? kLongBatchEntries : kQuoteBatchEntries;
  const size_t symbol_length = type == 'W' || type == 'V' ? 9 : 5;
  int32_t k = 0;
  // An issue a resume's notes name as dealt with ends the batch: it is not
  // asked again.
  auto pending = [&](int32_t p) {
    return static_cast<size_t>(p) > task.issues.size() ||
           task.issues[static_cast<size_t>(p - 1)] == IssueState::kPending;
  };
  while (task.i + k <= task.issue_count && TypeLetterOf(run, task.i + k) == type && k < most &&
         pending(task.i + k)) {
    const int32_t p = task.i + k;
    // Must come before the symbol is read below, since it may rewrite the shared entry.
    if (type == 'S') FillStockSymbol(run, p);
    const std::string symbol = SymbolFieldOf(run, p);
    task.batch_text += ' ';
    task.batch_text += TrimTrailing(std::string_view(symbol).substr(0, symbol_length));
    // The tenth character follows the trimmed symbol directly, so "ABC" with a blank there becomes
    // "ABC5".
    if (type == 'V') task.batch_text += symbol[9] == ' ' ? '5' : symbol[9];
    ++k;
  }
  task.batch_size = k;
  switch (type) {
    case 'S': task.batch_text.erase(0, 1); break;
    case 'X':
      // Later type X batches keep the first one's position.
      if (task.first_x_position < 0) task.first_x_position = task.i;
      SplitIndexBatch(task);
      break;
    case 'V':
      task.pending_list = task.batch_text;
      task.batch_text = "@";
      task.futures_flag = -1;
      break;
    case 'W': task.batch_text[0] = 'w'; break;
    case 'M': task.batch_text[0] = '+'; break;
    case 'B': task.batch_text[0] = '/'; break;
    case 'O': task.batch_text[0] = '-'; break;
    case 'T': task.batch_text[0] = '#'; break;
    default: task.batch_text.clear(); break;
  }
}

}  // namespace qm
