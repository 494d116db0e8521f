// Lines of the quotes file quotes.dat, open on channel 1 while the task
// prices: the date line, the service's own quote lines, and the lines the task
// lays out in columns (note, close and futures forms). Each line is built in
// memory and written in one step, so that a failing disk costs one failure per
// task, not one per column.
//
// The lines wait in the task and reach the file together, at the pace of
// the progress entries (continuation.h: CheckpointPace, about once a second),
// before each entry, and whenever kMaxUnwrittenBytes of them wait: one write
// a second instead of one a batch. Nothing is risked by it. A resume cuts
// quotes.dat back to the length the last entry names and asks again for
// every issue after it, so a line that a kill takes from memory is one the
// resume would have cut from the file. A write that fails gives its issues
// back to the continuation, as a failed batch always did; a full disk is met
// within a second of pricing, not after a long pass.
#ifndef QM_QUOTES_QUOTES_FILE_H_
#define QM_QUOTES_QUOTES_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

inline const std::string kQuotesFile = "quotes.dat";
inline constexpr std::string_view kNoValueMark = "  . . .";  // columns 10-16
inline constexpr int kFirstValueColumn = 32;
inline constexpr std::string_view kDateNotAvailable = "date not available";
inline constexpr std::string_view kNoPricing = "no pricing";
inline constexpr std::string_view kSymbolInError = "symbol in error";

// A text line laid out by the column rule of the program's text files: a
// value starts at its column, the gap filled with blanks; when the text
// already reaches that column, the value starts at that column of the next
// line.
struct ColumnLine {
  std::string text;
  int column = 1;  // where the next character goes
};
void Append(ColumnLine& line, std::string_view value);
void PutAt(ColumnLine& line, int column, std::string_view value);

// code (the type letter and issue code, 9 characters), "  . . ." and blanks
// up to column 32: the start of the note and close forms.
ColumnLine MarkedLine(std::string_view code);
// The note form: MarkedLine(code) and note at column 32.
std::string NoteLine(std::string_view code, std::string_view note);

// Most bytes of lines that wait before they are written.
inline constexpr size_t kMaxUnwrittenBytes = 64 * 1024;

// Takes line and CR LF for quotes.dat and marks the issue at position (from
// 1; 0 for a line of no issue) written; false when it cannot be kept. A
// failed write stops the pricing: task.file_error takes the code, the run
// status becomes kRunFileFailed (unless already negative), the issues of
// every line that waited go back to pending, and quotes.dat is cut back to
// its last whole line (task.quotes_length), since a full disk keeps the part
// of the lines that fitted and a continuation would glue the next line onto
// it. After a failure nothing more is tried: every later issue stays pending
// for the continuation. A line may hold several lines joined by CR LF; they
// are written or lost together.
bool WriteQuotesLine(Run& run, QuoteTask& task, std::string_view line, int32_t position);
// The same for the lines of several issues joined by CR LF (a batch's, one
// line for all of them), positions naming their issues: all are kept and
// marked, or none.
bool WriteQuotesLines(Run& run, QuoteTask& task, std::string_view lines,
                      const std::vector<int32_t>& positions);
// Writes the lines that wait, in one write; true when none is left waiting
// and the file has had no failure. A failure is handled as WriteQuotesLine
// says.
bool FlushQuotesLines(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_QUOTES_FILE_H_
