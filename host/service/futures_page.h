// Pages of the futures database "//FUTURES", which answers in records for
// programs. A page starts with a header mark (code 28) whose eighth
// character after it is "E" on the last page; each record starts with the
// price mark (code 29), the price code and the decimal code, then "D" and the
// date yymmdd, then the fields asked for, each a colon, its letter and
// digits: ":H" high, ":L" low, ":S" settlement, ":O" open, ":P" previous
// settlement, ":V" volume, ":I" open interest.
//
// Requests: "1ROOT,CONTRACT,FIELDS" the latest trading day; "2ROOT,CONTRACT,
// FIELDS,FROM,TO" and "4SYMBOL,FIELDS,FROM,TO" by date (dates yyyymmdd; a TO
// of -N means the N trading days up to FROM). The contract "00A" is the cash
// index or average named by the root, or the root itself when that is a whole
// contract symbol.
#ifndef QM_HOST_FUTURES_PAGE_H_
#define QM_HOST_FUTURES_PAGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"

namespace qmhost {

inline constexpr char kFuturesHeaderMark = 28;
inline constexpr char kPriceMark = 29;

// Records on one page; a longer answer is sent a page at a time.
inline constexpr size_t kRecordsPerPage = 20;

// The prompt that ends the last page of every answer.
std::string_view FuturesPrompt();

// The answer to "//FUTURES".
std::string FuturesEntryPage();

// The price code and the decimal code of an issue's records: "5" 32nds, "3"
// eighths, or "0" decimal with the decimal code telling the decimals ("A" none,
// "B" one, "C" two, "2" three, "E" four). Never "D", which a reader may have
// turned into "x" before it reads the codes.
std::string PriceCodes(const Market& market, const Issue& issue);

// A price in the digits of its price code: 98 16/32 in code "5" is 9816.
int64_t CodedPrice(double price, std::string_view codes);

// Whether a request asks for a range of dates with a TO that is a date
// ("2SP,Z26,HLS,20260101,20261222", "4GCG27,IV,..."), as the history task
// asks, not "-N" days as the quote task does.
bool IsRangeRequest(std::string_view request);

// The page a request meets when the service has a technical difficulty: it
// holds "TECHNICAL DIF" and tells that RETURN resumes the request.
std::string TechnicalDifficultyPage();

// The answer to one request line, as pages to send one after the other (the
// last ends with FuturesPrompt()); one page for a refusal: "INVALID REQUEST"
// for a line of no request form (a line of symbols, an average's request),
// "SYMBOL NOT FOUND" for an issue not listed or a contract outside its
// trading span (TradingSpan in market.h) today, with "EXPIRED" and its last
// day once that has passed.
std::vector<std::string> FuturesPages(const Market& market, Day today, std::string_view request);

}  // namespace qmhost

#endif  // QM_HOST_FUTURES_PAGE_H_
