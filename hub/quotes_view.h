// quotes.dat and headline.dat as a user reads them: each quote line split
// into its values by the columns of its form (the service's quote line for
// types S, M, B, O and T; the close, futures and note forms for W, V and X),
// printed as a table or as CSV.
#ifndef QM_HUB_QUOTES_VIEW_H_
#define QM_HUB_QUOTES_VIEW_H_

#include <ostream>
#include <string>
#include <vector>

namespace hub {

// The values of one quote line; a field the line's form does not have is
// empty.
struct QuoteRow {
  char type = ' ';
  std::string issue;
  std::string last, change, open, high, low, close, volume, open_interest, yield, ratio, date;
  std::string note;  // "date not available", "no pricing", "symbol in error"
};

// The lines of quotes.dat's text, without their line ends (CR LF or LF).
std::vector<std::string> QuoteFileLines(const std::string& text);

// Splits one line of quotes.dat (without its CR LF). The date line gives
// false.
[[nodiscard]] bool ParseQuoteLine(const std::string& line, QuoteRow& row);

// Prints the quotes file's text as a table (the date line first) or as CSV
// with a heading row.
void PrintQuotesTable(std::ostream& out, const std::string& quotes_text);
void PrintQuotesCsv(std::ostream& out, const std::string& quotes_text);

}  // namespace hub

#endif  // QM_HUB_QUOTES_VIEW_H_
