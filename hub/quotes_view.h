// quotes.dat and headline.dat as a user reads them and as other programs
// take them: each quote line split into its values by the columns of its
// form (the service's quote line for types S, M, B, O and T, with its news
// mark and the service's word for a symbol it refused; the close, futures
// and note forms for W, V and X), printed as a table, as CSV or as one JSON
// document with the headlines.
#ifndef QM_HUB_QUOTES_VIEW_H_
#define QM_HUB_QUOTES_VIEW_H_

#include <ostream>
#include <string>
#include <vector>

#include "hub/block_io.h"

namespace hub {

// The status of a priced line; any other status is the line's own words.
inline constexpr const char* kQuotePriced = "ok";

// The values of one quote line as the line writes them; a field the line's
// form does not have is empty.
struct QuoteRow {
  char type = ' ';
  std::string issue;
  // kQuotePriced, or what the line says instead of prices: the service's
  // "SYMBOL NOT FOUND", "INVALID SYMBOL", "NO QUOTE AVAILABLE", or the
  // note form's "date not available", "no pricing", "symbol in error".
  std::string status = kQuotePriced;
  bool news = false;  // the service listed news for the issue ("n" after its code)
  std::string last, change, open, high, low, close, volume, open_interest, yield, ratio, date;
};

// The lines of quotes.dat's text, without their line ends (CR LF or LF).
std::vector<std::string> QuoteFileLines(const std::string& text);

// Splits one line of quotes.dat (without its CR LF). The date line, and a
// line too short to hold a type and an issue, give false.
[[nodiscard]] bool ParseQuoteLine(const std::string& line, QuoteRow& row);

// The columns of the CSV, which are the keys of each quote of the JSON:
// type, issue, status, news, last, change, open, high, low, close, volume,
// open_interest, yield, pe, date (the quote's own), quote_date (of the
// file's date line).
const std::vector<std::string>& QuoteColumns();

// The quote date of the file's date line ("DATE     12/22/26  TUESDAY") as
// yyyy-mm-dd; "" when it has none.
std::string QuoteDate(const std::string& quotes_text);

// Prints the quotes file's text as a table: the date line first, a line a
// quote.
void PrintQuotesTable(std::ostream& out, const std::string& quotes_text);
// As RFC 4180 CSV, lines ended CR LF: a header row of QuoteColumns, then a
// row a quote line. A number is written plainly (no "+", a "0" before the
// point, the futures lines' "^" dropped), a value the line gives as words (a
// fund's "N.L." offer) left empty; news is true or false; dates yyyy-mm-dd.
void PrintQuotesCsv(std::ostream& out, const std::string& quotes_text);
// As one JSON object: "quote_date", "quotes" (an object a line, with every
// key of QuoteColumns: numbers as numbers, news true or false, dates
// yyyy-mm-dd, null where the line has no value), "headlines" (null without
// headline.dat, else an object an issue: "heading", "symbol", "lines").
Json QuotesJson(const std::string& quotes_text, const std::string* headline_text);

}  // namespace hub

#endif  // QM_HUB_QUOTES_VIEW_H_
