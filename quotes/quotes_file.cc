#include "quotes/quotes_file.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"
#include "quotes/continuation.h"

namespace qm {

void Append(ColumnLine& line, std::string_view value) {
  line.text += value;
  for (char c : value) {
    if (c == '\r' || c == '\n')
      line.column = 1;
    else
      ++line.column;
  }
}

void PutAt(ColumnLine& line, int column, std::string_view value) {
  // A text ending just before the column needs no wrap; after a wrap the column is 1, so the gap
  // below cannot go negative for columns from 1.
  if (line.column > column) {
    line.text += "\r\n";
    line.column = 1;
  }
  line.text.append(static_cast<size_t>(column - line.column), ' ');
  line.column = column;
  Append(line, value);
}

ColumnLine MarkedLine(std::string_view code) {
  ColumnLine line;
  Append(line, code);
  Append(line, kNoValueMark);
  // The empty value only pads: a 9-character code and the 7-character mark end at 16, so 15 blanks
  // follow.
  PutAt(line, kFirstValueColumn, "");
  return line;
}

std::string NoteLine(std::string_view code, std::string_view note) {
  ColumnLine line = MarkedLine(code);
  Append(line, note);
  return line.text;
}

bool WriteQuotesLine(Run& run, QuoteTask& task, std::string_view line, int32_t position) {
  return WriteQuotesLines(run, task, line, {position});
}

bool WriteQuotesLines(Run& run, QuoteTask& task, std::string_view line,
                      const std::vector<int32_t>& positions) {
  if (task.file_error != 0) {
    if (task.run_status >= 0) task.run_status = kRunFileFailed;
    return false;
  }
  task.unwritten_lines += line;
  task.unwritten_lines += "\r\n";
  for (int32_t position : positions) {
    if (position >= 1 && static_cast<size_t>(position) <= task.issues.size())
      task.unwritten_issues.emplace_back(position, task.issues[static_cast<size_t>(position - 1)]);
    MarkWritten(task, position);
  }
  if (task.unwritten_lines.size() < kMaxUnwrittenBytes && !PaceIsUp(run, task.lines_written_at))
    return true;
  return FlushQuotesLines(run, task);
}

bool FlushQuotesLines(Run& run, QuoteTask& task) {
  if (task.unwritten_lines.empty()) return task.file_error == 0;
  int16_t code = 0;
  if (task.file_error == 0 &&
      RunTaskStep(run, task, code,
                  [&] { WriteText(run.p, kChannelFile, task.unwritten_lines, false); })) {
    task.quotes_length += static_cast<int64_t>(task.unwritten_lines.size());
    task.unwritten_lines.clear();
    task.unwritten_issues.clear();
    task.lines_written_at = run.p.Clock();
    return true;
  }
  if (task.file_error == 0) task.file_error = code;
  if (task.run_status >= 0) task.run_status = kRunFileFailed;
  // Should the cut fail too, the resume's notes still say how long the file
  // was when the continuation was written.
  RunStep(run.p.errors, task.handler, [&] { CutFile(run.p, kChannelFile, task.quotes_length); });
  // The lost lines' issues are owed again: pending, and no longer among
  // those the next progress entry names as dealt with. Back to front, so
  // that an issue marked twice ends in the state it had first.
  for (auto it = task.unwritten_issues.rbegin(); it != task.unwritten_issues.rend(); ++it)
    task.issues[static_cast<size_t>(it->first - 1)] = it->second;
  std::erase_if(task.dealt_since, [&](int32_t p) {
    return p >= 1 && static_cast<size_t>(p) <= task.issues.size() &&
           task.issues[static_cast<size_t>(p - 1)] == IssueState::kPending;
  });
  task.unwritten_lines.clear();
  task.unwritten_issues.clear();
  return false;
}

}  // namespace qm
