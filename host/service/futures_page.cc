/*
 * Turns one futures request line into the pages of its answer. The line is split at its commas and
 * parsed into an issue, its fields and its dates; the issue is checked for listing and trading
 * span, then its bars are fetched, put newest first and written as one coded record each. The
 * codes are worked out once per request and used for all its records, so the digits and the code
 * that explains them stay in step. A refused request gets one page of plain text without header or
 * price marks.
 */
#include "host/service/futures_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/service/page_text.h"

namespace qmhost {

namespace {

constexpr std::string_view kPrompt = "ENTER REQUEST";
constexpr std::string_view kFieldOrder = "HLSOPVI";
constexpr long kMaxDays = 1000;
constexpr size_t kMaxRecords = 5000;

// A parsed request. With dated false the latest bar is wanted; with dated true, a count above 0
// means that many trading days up to from, and a count of 0 means the days from through to.
struct Request {
  char kind = 0;
  Issue issue;
  std::string fields;  // wanted letters, in kFieldOrder
  bool dated = false;
  Day from = 0;
  Day to = 0;
  long count = 0;  // TO given as -N
  bool to_given = false;
};

// Splits at commas, in upper case and without blanks around a part. Empty parts are kept so that
// positions hold: "sp,,hls" gives SP, an empty part and HLS, and empty text gives one empty part.
std::vector<std::string> Parts(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    std::string part = Upper(text.substr(start, comma == std::string_view::npos ? text.size() - start
                                                                                : comma - start));
    while (!part.empty() && part.back() == ' ') part.pop_back();
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    parts.push_back(part);
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

bool IsAverage(const std::string& s) { return s == "IND" || s == "TRN" || s == "UTL" || s == "65"; }

// Four characters or more, ending in a letter and two digits: CN27 and GCG27 pass, SPX does not.
bool LooksLikeContract(const std::string& s) {
  return s.size() >= 4 && std::isalpha(static_cast<unsigned char>(s[s.size() - 3])) &&
         std::isdigit(static_cast<unsigned char>(s[s.size() - 2])) &&
         std::isdigit(static_cast<unsigned char>(s.back()));
}

// The contract "00A" names the cash index or average of the root, or the
// contract itself when the root is a whole contract symbol ("GCG27,00A").
Issue IssueOf(const std::string& root, const std::string& contract) {
  if (contract != "00A") return {IssueClass::kFuture, root + contract};
  if (IsAverage(root)) return {IssueClass::kAverage, root};
  if (LooksLikeContract(root)) return {IssueClass::kFuture, root};
  return {IssueClass::kIndex, root};
}

// Letters outside kFieldOrder are dropped and repeats count once: "HLSOIV" becomes "HLSOVI".
std::string WantedFields(const std::string& letters) {
  std::string wanted;
  for (char f : kFieldOrder) {
    if (letters.find(f) != std::string::npos) wanted.push_back(f);
  }
  return wanted;
}

// Reads FROM and TO; false when they are there and malformed.
bool ReadDates(const std::vector<std::string>& parts, size_t at, Request& r) {
  if (parts.size() <= at) return true;
  if (!ParseDigitDate(parts[at], r.from)) return false;
  r.dated = true;
  r.to = r.from;
  if (parts.size() <= at + 1) return true;
  const std::string& to = parts[at + 1];
  r.to_given = true;
  if (!to.empty() && to[0] == '-') {
    char* end = nullptr;
    r.count = std::strtol(to.c_str() + 1, &end, 10);
    // "-1" gives 1; "-" alone, "-0", trailing text and counts over kMaxDays are refused.
    return to.size() > 1 && *end == '\0' && r.count >= 1 && r.count <= kMaxDays;
  }
  return ParseDigitDate(to, r.to) && r.to >= r.from;
}

bool ParseRequest(std::string_view text, Request& r) {
  if (text.empty()) return false;
  r.kind = text[0];
  const std::vector<std::string> parts = Parts(text.substr(1));
  switch (r.kind) {
    case '1':
      if (parts.size() < 2 || parts.size() > 3 || parts[0].empty() || parts[1].empty()) return false;
      r.issue = IssueOf(parts[0], parts[1]);
      r.fields = WantedFields(parts.size() == 3 ? parts[2] : "HLSOP");
      return true;
    case '2':
      if (parts.size() < 3 || parts.size() > 5 || parts[0].empty() || parts[1].empty()) return false;
      r.issue = IssueOf(parts[0], parts[1]);
      r.fields = WantedFields(parts[2]);
      // A request without FROM passes too and is answered like form 1, with the latest bar.
      return ReadDates(parts, 3, r);
    case '4': {
      if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) return false;
      // A whole symbol: a contract, or a cash index or average.
      r.issue = IssueOf(parts[0], "00A");
      r.fields = WantedFields(parts[1]);
      return ReadDates(parts, 2, r);
    }
    default:
      return false;
  }
}

std::string Record(const Bar& bar, const Bar* before, std::string_view codes,
                   const std::string& fields) {
  std::string r(1, kPriceMark);
  r += codes;
  r += "D" + DigitDate(bar.day);
  for (char f : fields) {
    int64_t value = 0;
    switch (f) {
      case 'H': value = CodedPrice(bar.high, codes); break;
      case 'L': value = CodedPrice(bar.low, codes); break;
      case 'S': value = CodedPrice(bar.close, codes); break;
      case 'O': value = CodedPrice(bar.open, codes); break;
      // Without an earlier bar the field is still written, as ":P0", so the record holds each
      // field asked for.
      case 'P': value = before ? CodedPrice(before->close, codes) : 0; break;
      case 'V': value = bar.volume; break;
      case 'I': value = bar.open_interest; break;
    }
    r += ":";
    r.push_back(f);
    r += Whole(value);
  }
  return r;
}

// The mark, "FUT", three digits and a blank take eight characters, which puts the E or C at the
// eighth place after the mark. The modulo keeps the number at three digits: page 1000 shows as
// 000.
std::string HeaderLine(size_t page, bool last) {
  char text[16];
  std::snprintf(text, sizeof text, "%cFUT%03zu %c", kFuturesHeaderMark, page % 1000, last ? 'E' : 'C');
  return text;
}

std::vector<std::string> Refusal(std::string_view text) {
  std::string page;
  AddLine(page, text);
  AddLine(page, "");
  page.append(kPrompt);
  return {page};
}

}  // namespace

std::string_view FuturesPrompt() { return kPrompt; }

std::string FuturesEntryPage() {
  std::string page;
  AddLine(page, "");
  AddLine(page, " QUENMARKE FUTURES PRICES");
  AddLine(page, " 1ROOT,CONTRACT,FIELDS    LATEST PRICES (FIELDS H L S O P)");
  AddLine(page, " 2ROOT,CONTRACT,FIELDS,FROM,TO    BY DATE, YYYYMMDD (ALSO V I)");
  AddLine(page, " CONTRACT 00A: THE CASH INDEX");
  AddLine(page, "");
  page.append(kPrompt);
  return page;
}

std::string PriceCodes(const Market& market, const Issue& issue) {
  const double tick = PriceTick(market, issue);
  if (issue.kind == IssueClass::kFuture) {
    if (std::fabs(tick - 1.0 / 32) < 1e-9) return "5A";
    if (std::fabs(tick - 1.0 / 8) < 1e-9) return "3A";
  }
  // A code's place is its number of decimals. The string in CodedPrice must keep the same order,
  // or prices would be off by powers of ten.
  static constexpr char kDecimalCodes[] = {'A', 'B', 'C', '2', 'E', 'F', 'G'};
  const int decimals = std::clamp(PriceDecimals(market, issue), 0, 6);
  return std::string("0") + kDecimalCodes[decimals];
}

int64_t CodedPrice(double price, std::string_view codes) {
  if (codes.empty()) return 0;
  if (codes[0] == '5' || codes[0] == '3') {
    const int64_t parts = codes[0] == '5' ? 32 : 8;
    const int64_t scale = codes[0] == '5' ? 100 : 10;
    // Rounding to whole parts before splitting lets a price just under the next whole number
    // carry: 98.999 is 3168 parts, so 9900 and not 9832. 117 7/32 is 3751 parts, 117 and 7 over,
    // so 11707.
    const int64_t t = std::llround(price * static_cast<double>(parts));
    return t / parts * scale + t % parts;
  }
  static constexpr std::string_view kDecimalCodes = "ABC2EFG";
  // A missing or unknown decimal code counts as two decimals.
  const size_t n = codes.size() > 1 ? kDecimalCodes.find(codes[1]) : 2;
  return std::llround(price * std::pow(10.0, n == std::string_view::npos ? 2 : static_cast<int>(n)));
}

bool IsRangeRequest(std::string_view request) {
  Request r;
  // to_given is set for "-N" as well; a count of 0 tells a date from it.
  return ParseRequest(request, r) && (r.kind == '2' || r.kind == '4') && r.to_given && r.count == 0;
}

std::string TechnicalDifficultyPage() {
  std::string page;
  AddLine(page, "TECHNICAL DIFFICULTY - YOUR REQUEST IS DELAYED");
  AddLine(page, "PRESS RETURN TO RECEIVE IT");
  return page;
}

std::vector<std::string> FuturesPages(const Market& market, Day today, std::string_view request) {
  Request r;
  if (!ParseRequest(request, r)) return Refusal("INVALID REQUEST - SEE //FUTURES FOR THE FORMS");
  if (Lookup(market, r.issue) != Listing::kListed) return Refusal("SYMBOL NOT FOUND");
  // A contract not yet listed, or past its last trading day, is not (or no
  // longer) in the database, whatever dates are asked.
  Day first = 0, last = 0;
  if (TradingSpan(market, r.issue, first, last)) {
    if (today < first) return Refusal("SYMBOL NOT FOUND");
    if (today > last)
      return Refusal("SYMBOL NOT FOUND - " + r.issue.symbol + " EXPIRED " + SlashDate(last));
  }

  std::vector<Bar> bars;  // newest first
  if (!r.dated) {
    Bar bar;
    if (LatestBar(market, r.issue, today, bar)) bars.push_back(bar);
  } else if (r.count > 0) {
    // Capped at today, so a later FROM can't bring bars from days to come.
    bars = LatestBars(market, r.issue, std::min(r.from, today), static_cast<size_t>(r.count));
    std::reverse(bars.begin(), bars.end());
  } else {
    // A FROM after today leaves the end before the start, which yields no bars and so the NO DATA
    // page below.
    bars = BarsBetween(market, r.issue, r.from, std::min(r.to, today), kMaxRecords);
    std::reverse(bars.begin(), bars.end());
  }

  const std::string codes = PriceCodes(market, r.issue);
  std::vector<std::string> pages;
  if (bars.empty()) {
    std::string page;
    // Marked as the last page, so a reader that waits for the E stops here.
    AddLine(page, HeaderLine(1, true));
    AddLine(page, " NO DATA FOR THE DATES REQUESTED");
    AddLine(page, "");
    page.append(kPrompt);
    pages.push_back(std::move(page));
    return pages;
  }
  // Rounds up: 41 bars at 20 a page give (41 + 19) / 20 = 3 pages. bars is not empty here, so
  // there is at least one page.
  const size_t count = (bars.size() + kRecordsPerPage - 1) / kRecordsPerPage;
  for (size_t p = 0; p < count; ++p) {
    const bool last = p + 1 == count;
    std::string page;
    AddLine(page, HeaderLine(p + 1, last));
    const size_t end = std::min(bars.size(), (p + 1) * kRecordsPerPage);
    for (size_t i = p * kRecordsPerPage; i < end; ++i) {
      Bar before;
      // Looked up from the day before, not taken from bars[i + 1], as the oldest bar of the answer
      // has no neighbour there though the market may hold an earlier one.
      const bool has_before = r.fields.find('P') != std::string::npos &&
                              LatestBar(market, r.issue, bars[i].day - 1, before);
      AddLine(page, Record(bars[i], has_before ? &before : nullptr, codes, r.fields));
    }
    if (last) {
      AddLine(page, "");
      page.append(kPrompt);
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace qmhost
