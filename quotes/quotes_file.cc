#include "quotes/quotes_file.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"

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
  int16_t code = 0;
  if (RunTaskStep(run, task, code, [&] { WriteLine(run.p, kChannelFile, line); })) {
    task.quotes_length += static_cast<int64_t>(line.size()) + 2;
    for (int32_t position : positions) MarkWritten(task, position);
    return true;
  }
  task.file_error = code;
  if (task.run_status >= 0) task.run_status = kRunFileFailed;
  // Should the cut fail too, the resume's notes still say how long the file
  // was when the continuation was written.
  RunStep(run.p.errors, task.handler, [&] { CutFile(run.p, kChannelFile, task.quotes_length); });
  return false;
}

}  // namespace qm
