/*
 * Loads a market from a folder of CSV files, and refuses the whole folder when one of them cannot
 * be served. LoadPriceFiles reads the index first, because it can give a file's symbol, kind and
 * terms, then the price files through IssueOfFile and ReadPriceText, and last the splits and
 * dividends, which need their stock's prices. Tables take one path: ReadCsvTable gives rows,
 * MapColumns the column of each role (negative when absent), and Field the cells. The readers
 * return false with the reason in what and the row in line, and LoadPriceFiles adds the file's
 * path. Bars and events leave them oldest first, whatever order the file had.
 */
#include "host/market/price_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "host/market/csv_table.h"
#include "host/market/synthetic_derived.h"
#include "host/market/universe.h"

namespace qmhost {

namespace fs = std::filesystem;

namespace {

// The decimals of a price file lie between these two: a file of whole prices still gets 2, and no
// file gets more than 4.
constexpr int kMaxDecimals = 4;
constexpr int kLeastDecimals = 2;
// The largest price a page's ten-character field can print with its
// decimals; a larger one is no price of a market day.
constexpr double kLargestPrice = 9999999;
// Compared with the size on disk before the file is opened, so a larger one is refused without
// being loaded. 64u << 20 is 67,108,864 bytes.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;  // some thousand years of days
// Compared with file names already in lower case, so it has to stay in lower case itself.
constexpr std::string_view kIndexName = "index.csv";
// Caps only how many faults the error text spells out: LoadPriceFiles goes on to the last file,
// and the faults beyond 20 are given as a number in a closing line.
constexpr size_t kMaxErrors = 20;
// Counted in characters of the name alone. ReadIndex refuses a longer name instead of cutting it.
constexpr size_t kMaxNameLength = 40;
// The limit itself is refused: a charge of 19.9 passes and 20 does not. ReadIndex's message spells
// out the 20, so the two have to change together.
constexpr double kMaxLoad = 20;  // percent: no fund ever charged more
// The characters of a symbol the program's quote task sends to the current
// quotes.
constexpr size_t kQuotedSymbol = 5;

// The kinds that draw LoadPriceFiles' warning about a symbol longer than kQuotedSymbol. Futures,
// indexes and averages load without it.
bool QuotedByRqt(IssueClass kind) {
  return kind == IssueClass::kStock || kind == IssueClass::kFund || kind == IssueClass::kBond ||
         kind == IssueClass::kOption || kind == IssueClass::kTreasury;
}

// A word the user may write for a kind, in the form NameKey gives, since KindOfWord compares it
// with that.
struct KindName {
  std::string_view word;
  IssueClass kind;
};

// Read both ways: KindOfWord looks for the word, KindWord for the first row of a kind. "future"
// therefore has to stand before "futures", or messages would name the kind by its plural.
constexpr KindName kKinds[] = {
    {"stock", IssueClass::kStock},       {"fund", IssueClass::kFund},
    {"bond", IssueClass::kBond},         {"option", IssueClass::kOption},
    {"treasury", IssueClass::kTreasury}, {"future", IssueClass::kFuture},
    {"futures", IssueClass::kFuture},    {"index", IssueClass::kIndex},
    {"average", IssueClass::kAverage},
};

// Leaves out as it was when the word is no kind, so a caller's default survives a failed lookup.
bool KindOfWord(std::string_view word, IssueClass& out) {
  const std::string key = NameKey(word);
  for (const KindName& k : kKinds) {
    if (key == k.word) {
      out = k.kind;
      return true;
    }
  }
  return false;
}

// Leaves out "futures", a second word for a kind already listed, so the message reads "stock,
// fund, bond, option, treasury, future, index, average".
std::string KindList() {
  std::string list;
  for (const KindName& k : kKinds) {
    if (k.word == "futures") continue;
    list += (list.empty() ? "" : ", ") + std::string(k.word);
  }
  return list;
}

// The roles of a price file's columns.
enum PriceColumn : size_t { kDate, kOpen, kHigh, kLow, kClose, kAdjusted, kVolume, kInterest };

// The rows stand in the order of PriceColumn, because col[kClose] and its like are looked up by
// position: a role added to one has to be added at the same place in the other. Only the date is
// marked as required; ReadPriceText checks for the close itself.
const std::vector<ColumnRole>& PriceRoles() {
  static const std::vector<ColumnRole> roles = {
      {"the date", {"date", "day", "tradedate", "tradingday"}, true},
      {"the open", {"open", "openprice", "opening"}, false},
      {"the high", {"high", "highprice", "hi"}, false},
      {"the low", {"low", "lowprice", "lo"}, false},
      {"the close",
       {"close", "closeprice", "closelast", "last", "lastprice", "settle", "settlement", "settlementprice", "nav",
        "price"},
       false},
      {"the adjusted close", {"adjclose", "adjustedclose", "adjclosingprice", "adjustedcloseprice"}, false},
      {"the volume", {"volume", "vol", "totalvolume"}, false},
      {"the open interest", {"openinterest", "openint", "oi"}, false},
  };
  return roles;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The cast to unsigned char matters here and in Lower: a byte above 127 may be a negative char,
// and std::toupper is undefined for negative values other than EOF.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Expects capitals: a lower-case letter fails, so callers run Upper first. An empty symbol fails
// too.
bool WellFormedSymbol(std::string_view s) {
  if (s.empty() || s.size() > kSymbolLimit) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '&';
  });
}

// The decimals a price needs once rounded to kMaxDecimals; sets more when
// rounding changed it.
int DecimalsNeeded(double v, bool& more) {
  const double scaled = v * std::pow(10.0, kMaxDecimals);
  const double r = std::round(scaled);
  more = std::fabs(scaled - r) > 1e-6 * std::max(1.0, std::fabs(r));
  auto digits = static_cast<int64_t>(r);
  int need = kMaxDecimals;
  // Each trailing zero of the scaled whole number is a decimal the price can do without: 23.125 is
  // 231250 and needs 3, while 45 is 450000 and needs 0. The test of need ends the loop for a price
  // such as 100, which has zeros left over.
  while (need > 0 && digits % 10 == 0) {
    digits /= 10;
    --need;
  }
  return need;
}

// The days of rows, in the file's order, checked to run one way: true with
// direction 1 (oldest first) or -1 (newest first); false with the line and
// what is wrong at the first day given twice or going the other way.
bool OneWay(const std::vector<std::pair<Day, int>>& days, int& direction, int& line, std::string& what) {
  direction = 0;
  // The line on which the file's direction began, kept only for the message: it is the row before
  // the first step, not the row after it.
  int turned_at = 0;
  for (size_t i = 1; i < days.size(); ++i) {
    const auto [day, at] = days[i];
    const auto [before, before_at] = days[i - 1];
    // Set before the checks, so a failure points at the later row of the pair. After a success it
    // holds the last row, and the callers set it anew.
    line = at;
    if (day == before) {
      what = SlashDate(day) + " is given twice (first on line " + std::to_string(before_at) + ")";
      return false;
    }
    const int d = day > before ? 1 : -1;
    // The first step fixes the direction for the rest. Days 3, 4, 6, 5 set it to 1 at the 4 and
    // fail at the 5.
    if (direction == 0) {
      direction = d;
      turned_at = before_at;
      continue;
    }
    if (d != direction) {
      what = SlashDate(day) + " comes after " + SlashDate(before) + ", but the days run " +
             (direction > 0 ? "oldest" : "newest") + " first from line " + std::to_string(turned_at) +
             ": a file's days run one way, oldest first or newest first";
      return false;
    }
  }
  // With one row or none there is no step to judge by, and the file counts as oldest first.
  if (direction == 0) direction = 1;
  return true;
}

// A missing column reads as an empty text, so callers treat it like an empty cell. For any other
// column the row has to hold a field at that position, since the index is used as it is.
std::string Field(const CsvRow& row, int column) {
  return column < 0 ? std::string() : row.fields[static_cast<size_t>(column)];
}

// A split ratio as the tables write it: "2:1", "3/2", "2-for-1", "2 for 1"
// (new shares, old shares), or one number, new over old ("1.5").
bool ParseRatio(std::string_view text, int& new_shares, int& old_shares) {
  std::string t = Lower(text);
  std::erase(t, ' ');
  // "-for-" has to be replaced before "for": the other way round "2-for-1" would become "2-:-1",
  // and its parts would fail as numbers. Spaces are already gone, so "2 for 1" arrives as "2for1".
  for (std::string_view word : {"-for-", "for"}) {
    if (const size_t at = t.find(word); at != std::string::npos) t.replace(at, word.size(), ":");
  }
  const size_t sep = t.find_first_of(":/");
  if (sep == std::string::npos) {
    double r = 0;
    if (!ParseAmount(t, r) || r <= 0 || r > 1000) return false;
    // A single number is taken in thousandths and reduced below: 1.5 becomes 1500 to 1000 and then
    // 3 for 2, and 0.5 becomes 1 for 2.
    new_shares = static_cast<int>(std::lround(r * 1000));
    old_shares = 1000;
    // A fourth decimal that counts has no exact ratio in thousandths: 1.3333 gives 1333.3 against
    // 1333 and is refused, not rounded.
    if (std::fabs(r * 1000 - new_shares) > 1e-6) return false;
  } else {
    const std::string a = t.substr(0, sep), b = t.substr(sep + 1);
    // Takes digits only, so a sign or a decimal point fails. The limit of six digits keeps
    // std::stoi within an int, and a zero is refused so that neither side of the ratio can be
    // nothing.
    auto whole = [](const std::string& s, int& v) {
      if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
      v = std::stoi(s);
      return v > 0;
    };
    if (!whole(a, new_shares) || !whole(b, old_shares)) return false;
  }
  // In lowest terms 4:2 and 2:1 are the same split. A ratio such as 5:5 comes down to 1:1, which
  // changes no holding, and is refused by the last line.
  const int g = std::gcd(new_shares, old_shares);
  new_shares /= g;
  old_shares /= g;
  return new_shares != old_shares;
}

// The market days from first to last that have no bar.
struct Gaps {
  int count = 0;
  // Holds a day only when count is above 0.
  Day first = 0;
};

// Walks the market days and the bars side by side in one pass, so the bars have to be oldest
// first. Bars on a Monday and the Thursday after it, with no holiday between, give a count of 2
// and the Tuesday as the first.
Gaps GapsOf(const std::vector<Bar>& bars) {
  Gaps g;
  size_t i = 0;
  // Has to come before the loop, since front and back of an empty vector are undefined.
  if (bars.empty()) return g;
  for (Day d = bars.front().day; d <= bars.back().day; d = NextMarketDay(d)) {
    while (i < bars.size() && bars[i].day < d) ++i;
    if (i < bars.size() && bars[i].day == d) continue;
    if (g.count++ == 0) g.first = d;
  }
  return g;
}

// "1 day", "2 days".
std::string Counted(size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// The view points into the constant table, so it stays valid for the whole run. A kind without a
// row would read as "stock".
std::string_view KindWord(IssueClass kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k.word;
  }
  return "stock";
}

// Works in stages: the columns, each row, the order of the days, then the summary and warnings.
// Line follows the row at work, so a false return leaves it at the fault, and success sets it to
// 0. Out and summary are cleared at the start, but warnings are added to what the caller passes. A
// last_day of 0 means no limit.
bool ReadPriceText(std::string_view text, IssueClass kind, Day last_day, PriceFile& out, std::string& summary,
                   std::vector<std::string>& warnings, int& line, std::string& what) {
  out = PriceFile{};
  out.kind = kind;
  summary.clear();
  CsvTable table;
  if (!ReadCsvTable(text, table, line, what)) return false;
  line = table.header_line;
  const std::vector<ColumnRole>& roles = PriceRoles();
  std::vector<int> col;
  std::vector<std::string> unused;
  if (!MapColumns(table.header, roles, col, unused, what)) return false;
  // Tested here and not by a required role, so that a file whose only close is an adjusted one
  // gets its own explanation. Other files without a close get the list of their headings.
  if (col[kClose] < 0) {
    if (col[kAdjusted] >= 0) {
      what = "the only close is " + Quoted(table.header[static_cast<size_t>(col[kAdjusted])]) +
             ", adjusted for splits and dividends; the service serves prices as traded and announces "
             "splits, so it needs the close as traded (a column \"Close\")";
      return false;
    }
    std::string found;
    for (const std::string& h : table.header) found += (found.empty() ? "" : ", ") + Quoted(h);
    what = "no column gives the close (named \"Close\", \"Last\", \"Settle\", \"NAV\" or \"Price\"); the header has " +
           found;
    return false;
  }
  if (table.rows.empty()) {
    what = "no prices after the header";
    return false;
  }
  // A fund has one price a day, its net asset value: the others are not its.
  const bool one_price = kind == IssueClass::kFund;

  // Takes each dated row, also those of closed days, so OneWay judges the order of the whole file.
  // Bars receives market days only.
  std::vector<std::pair<Day, int>> order;
  std::vector<Bar> bars;
  std::vector<int> lines;
  DateForm form = DateForm::kIso;
  // Rises to the finest price met and then holds for the whole file: 45 and 45.5 leave it at 2,
  // and a single 23.125 lifts it to 3.
  int decimals = kLeastDecimals;
  int rounded_line = 0;
  int closed = 0, closed_line = 0;
  Day closed_day = 0;
  for (const CsvRow& row : table.rows) {
    line = row.line;
    Bar b;
    std::string why;
    DateForm f = DateForm::kIso;
    if (!ParseTableDate(Field(row, col[kDate]), b.day, f, why)) {
      what = "the date " + why;
      return false;
    }
    // The first row's date form stands for the file in the summary. The test works only ahead of
    // the emplace_back that fills order.
    if (order.empty()) form = f;
    order.emplace_back(b.day, row.line);
    // The last trading day itself is still allowed; only later rows fail.
    if (last_day != 0 && b.day > last_day) {
      what = SlashDate(b.day) + " is after the contract's last trading day " + SlashDate(last_day) +
             " (the third Friday of its month; index.csv's \"last\" column gives another)";
      return false;
    }
    // Reads the cell of one role into v. It also sets what on failure and raises the file's
    // decimals on success. Zero and negative prices are refused, and so is an empty cell, so a
    // caller with an optional column has to test that the column exists first.
    auto price = [&](size_t role, double& v) {
      const std::string text = Field(row, col[role]);
      if (!ParseAmount(text, v) || v <= 0) {
        what = std::string(roles[role].role) + (text.empty() ? " is empty" : " " + Quoted(text) + " is not a price");
        return false;
      }
      if (v > kLargestPrice) {
        what = std::string(roles[role].role) + " " + Quoted(text) + " is larger than any price the service shows (" +
               std::to_string(static_cast<int64_t>(kLargestPrice)) + ")";
        return false;
      }
      bool more = false;
      decimals = std::max(decimals, DecimalsNeeded(v, more));
      if (more && rounded_line == 0) rounded_line = row.line;
      return true;
    };
    if (!price(kClose, b.close)) return false;
    // A fund keeps these four equal prices, since the block below is skipped for it. For other
    // kinds they are the starting values that the file's own columns replace.
    b.open = b.high = b.low = b.close;
    if (!one_price) {
      // The open has to be read before the range, because the range falls back on it: an open of
      // 10 and a close of 12 without a high or low give 12 and 10. If only one of the two columns
      // exists, the other end keeps this fallback.
      if (col[kOpen] >= 0 && !price(kOpen, b.open)) return false;
      // Without a high and a low, the day's range is its open and close.
      b.high = std::max(b.open, b.close);
      b.low = std::min(b.open, b.close);
      if (col[kHigh] >= 0 && !price(kHigh, b.high)) return false;
      if (col[kLow] >= 0 && !price(kLow, b.low)) return false;
      // A day whose prices do not fit is a file whose columns are not what
      // their names say: the history task would mend it into other prices.
      if (b.low > b.high) {
        what = "the low " + Field(row, col[kLow]) + " is above the high " + Field(row, col[kHigh]);
        return false;
      }
      // An open without a column is the close again, so it is passed over here and no message
      // names a cell the file does not have.
      for (size_t role : {kClose, kOpen}) {
        const double v = role == kClose ? b.close : b.open;
        if (col[role] < 0 || (v <= b.high && v >= b.low)) continue;
        what = std::string(roles[role].role) + " " + Field(row, col[role]) + " lies outside the day's low " +
               (col[kLow] >= 0 ? Field(row, col[kLow]) : "(none)") + " and high " +
               (col[kHigh] >= 0 ? Field(row, col[kHigh]) : "(none)");
        return false;
      }
    }
    // A file without this column hands ParseCount an empty text, so that has to be accepted for
    // such a file to load. The same holds for the open interest below.
    if (!ParseCount(Field(row, col[kVolume]), b.volume)) {
      what = "the volume " + Quoted(Field(row, col[kVolume])) + " is not a whole number";
      return false;
    }
    if (!ParseCount(Field(row, col[kInterest]), b.open_interest)) {
      what = "the open interest " + Quoted(Field(row, col[kInterest])) + " is not a whole number";
      return false;
    }
    // The service lists the exchange's trading days only.
    if (!IsMarketDay(b.day)) {
      // A row of a closed day gets here only after its prices and counts were checked, so a bad
      // price on a Sunday still fails the file. The first such row is remembered for the warning.
      if (closed++ == 0) {
        closed_line = row.line;
        closed_day = b.day;
      }
      continue;
    }
    bars.push_back(b);
    lines.push_back(row.line);
  }
  int direction = 1;
  // Runs before bars is tested for being empty, and sets direction, which the reversal and the
  // summary need. It moves line, so the next failure sets line again.
  if (!OneWay(order, direction, line, what)) return false;
  if (bars.empty()) {
    line = table.rows.front().line;
    what = "no line is of a day the exchange traded";
    return false;
  }
  // From here the bars are oldest first. GapsOf walks them in that order, and ReadSplits searches
  // them by halves.
  if (direction < 0) std::reverse(bars.begin(), bars.end());
  out.bars = std::move(bars);
  out.decimals = std::min(decimals, kMaxDecimals);

  // What each column gave.
  std::ostringstream s;
  s << KindWord(kind) << ", " << Counted(out.bars.size(), "day") << " from " << SlashDate(out.bars.front().day) << " to "
    << SlashDate(out.bars.back().day) << " (" << (direction > 0 ? "oldest" : "newest") << " first); ";
  s << "date from " << Quoted(table.header[static_cast<size_t>(col[kDate])]) << " (" << DateFormText(form) << ")";
  // Says nothing of a role without a column; the missing prices and volume are put into words
  // further down.
  auto given = [&](size_t role, const char* what_it_gives) {
    if (col[role] < 0) return;
    s << ", " << what_it_gives << " " << Quoted(table.header[static_cast<size_t>(col[role])]);
  };
  if (one_price) {
    s << ", its one price a day (net asset value) from " << Quoted(table.header[static_cast<size_t>(col[kClose])]);
    // These columns were matched to roles, so MapColumns did not count them as unused, but a
    // fund's rows never had them read. They join the list here so that the summary tells the user.
    for (size_t role : {kOpen, kHigh, kLow}) {
      if (col[role] >= 0) unused.push_back(table.header[static_cast<size_t>(col[role])]);
    }
  } else {
    given(kOpen, "open");
    given(kHigh, "high");
    given(kLow, "low");
    given(kClose, "close");
    if (col[kOpen] < 0) s << ", no open (the close)";
    if (col[kHigh] < 0 || col[kLow] < 0) s << ", no high or low (the open and close)";
  }
  given(kVolume, "volume");
  given(kInterest, "open interest");
  if (col[kVolume] < 0 && !one_price) s << ", no volume (0)";
  // The adjusted close also has a role of its own and so is absent from the unused columns, though
  // its values are never read. It is put at the front of the list.
  if (col[kAdjusted] >= 0) unused.insert(unused.begin(), table.header[static_cast<size_t>(col[kAdjusted])]);
  if (!unused.empty()) {
    s << "; not used:";
    for (const std::string& u : unused) s << " " << Quoted(u);
    if (col[kAdjusted] >= 0) s << " (adjusted prices are never mixed with prices as traded)";
  }
  if (rounded_line > 0) s << "; prices shown to " << kMaxDecimals << " decimals (line " << rounded_line << " has more)";
  summary = s.str();

  if (closed > 0)
    warnings.push_back(std::to_string(closed) + (closed == 1 ? " line" : " lines") +
                       " of days the exchange was closed left out (the first: line " + std::to_string(closed_line) +
                       ", " + SlashDate(closed_day) + ")");
  // Counts market days only, so weekends and holidays are no gaps. Missing days bring a warning
  // and do not fail the file.
  const Gaps gaps = GapsOf(out.bars);
  if (gaps.count > 0)
    warnings.push_back(std::to_string(gaps.count) + " trading " + (gaps.count == 1 ? "day" : "days") +
                       " from its first to its last without a line, shown NOT TRADED by the quote history (the "
                       "first: " +
                       SlashDate(gaps.first) + ")");
  line = 0;
  return true;
}

namespace {

// An optional date of a row (0 when empty); false with what when it is none.
bool OptionalDate(const std::string& text, const char* role, Day& out, std::string& what) {
  out = 0;
  // An empty cell is a success with 0, so later code takes 0 to mean that no date was given.
  if (text.empty()) return true;
  DateForm form = DateForm::kIso;
  std::string why;
  if (ParseTableDate(text, out, form, why)) return true;
  what = std::string(role) + " " + why;
  return false;
}

// One row of index.csv.
struct IndexEntry {
  // Kept for messages, some of which are written long after the index was read.
  int line = 0;
  std::string file;
  std::string symbol;  // empty: from the file's name
  // Tells a row that says "stock" from one that says nothing, since kind is kStock in both.
  bool kind_given = false;
  IssueClass kind = IssueClass::kStock;
  // Both are set or both are 0: ReadIndex refuses one without the other.
  int month = 0, year = 0;  // a contract's, when given
  // IssueOfFile takes a coupon or load of 0 or more as given, so a coupon of 0 counts as a term of
  // the row. Dates are given when they are not 0, and texts when they are not empty.
  FileTerms terms;
};

enum IndexColumn : size_t {
  kIxFile,
  kIxSymbol,
  kIxKind,
  kIxName,
  kIxMonth,
  kIxYear,
  kIxLast,
  kIxUnderlying,
  kIxCoupon,
  kIxMaturity,
  kIxLoad
};

// The rows stand in the order of IndexColumn, which indexes the result of MapColumns. A new column
// needs a place in both, and in the list of names that ReadIndex's message spells out.
const std::vector<ColumnRole>& IndexRoles() {
  static const std::vector<ColumnRole> roles = {
      {"the file", {"file", "filename"}, true},
      {"the symbol", {"symbol", "ticker"}, false},
      {"the kind", {"kind", "type", "class"}, false},
      {"the name", {"name", "company"}, false},
      {"the month", {"month"}, false},
      {"the year", {"year"}, false},
      {"the last trading day", {"last", "lastday", "lasttradingday", "expiry", "expires"}, false},
      {"the underlying stock", {"underlying", "stock"}, false},
      {"the coupon", {"coupon"}, false},
      {"the maturity", {"maturity", "matures"}, false},
      {"the sales charge", {"load", "salescharge"}, false},
  };
  return roles;
}

// Returns 1 to 12, or 0 for no month. Digits are tried first, then a single letter as a futures
// month code, then a name.
int MonthOf(std::string_view text) {
  static constexpr std::string_view kNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string t = Lower(text);
  // "6" and "06" both give 6, and "13" gives 0. The limit of two digits also keeps std::stoi in
  // range.
  if (!t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) && t.size() <= 2) {
    const int m = std::stoi(t);
    return m >= 1 && m <= 12 ? m : 0;
  }
  // The place in kMonthCodes is the month less one: F gives 1 and Z gives 12. Letters of either
  // case are accepted.
  if (t.size() == 1) {
    const size_t at = kMonthCodes.find(static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
  }
  for (size_t i = 0; i < 12; ++i) {
    // Only the first three letters count, so "Sep", "Sept" and "September" all give 9, while "Ju"
    // is too short to decide and gives 0.
    if (t.size() >= 3 && t.compare(0, 3, kNames[i]) == 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

// A percentage, perhaps with "%".
bool ParsePercent(std::string text, double& out) {
  // The number stays in percent: "6.5%" and "6.5" both give 6.5, not 0.065.
  if (!text.empty() && text.back() == '%') text.pop_back();
  return ParseAmount(text, out);
}

// Keys the entries by the file's name in lower case, the form in which LoadPriceFiles looks them
// up. It stops at the first fault with line at that row; entries read before it stay in out.
bool ReadIndex(std::string_view text, std::map<std::string, IndexEntry>& out, int& line, std::string& what) {
  CsvTable table;
  if (!ReadCsvTable(text, table, line, what)) return false;
  line = table.header_line;
  std::vector<int> col;
  std::vector<std::string> unused;
  if (!MapColumns(table.header, IndexRoles(), col, unused, what)) return false;
  // A price file's unknown columns are only listed, but here they are refused: a misspelt heading
  // would otherwise drop a term without a word.
  if (!unused.empty()) {
    what = "the column " + Quoted(unused.front()) +
           " is none of file, symbol, kind, name, month, year, last, underlying, coupon, maturity, load";
    return false;
  }
  for (const CsvRow& row : table.rows) {
    line = row.line;
    IndexEntry e;
    e.line = row.line;
    e.file = Field(row, col[kIxFile]);
    if (e.file.empty()) {
      what = "no file named";
      return false;
    }
    // "IBM.csv" and "ibm.csv" share a key and count as one file named twice.
    if (out.count(Lower(e.file))) {
      what = Quoted(e.file) + " is named twice (first on line " + std::to_string(out[Lower(e.file)].line) + ")";
      return false;
    }
    // Its form is not checked here, because IssueOfFile may still add a month code and year to it
    // and checks the result.
    e.symbol = Upper(Field(row, col[kIxSymbol]));
    if (const std::string k = Field(row, col[kIxKind]); !k.empty()) {
      if (!KindOfWord(k, e.kind)) {
        what = "the kind " + Quoted(k) + " is none of " + KindList();
        return false;
      }
      e.kind_given = true;
    }
    if (const std::string n = Field(row, col[kIxName]); !n.empty()) {
      // Headlines are in capitals and hold no "/".
      for (char c : n) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) {
          what = "the name " + Quoted(n) + " holds a character that is not plain ASCII";
          return false;
        }
        e.terms.name += c == '/' ? ' ' : static_cast<char>(std::toupper(u));
      }
      if (e.terms.name.size() > kMaxNameLength) {
        what = "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
        return false;
      }
    }
    // The month is set inside the condition: 0 from MonthOf is the failure, while an empty cell
    // leaves the month at 0 without one.
    if (const std::string m = Field(row, col[kIxMonth]); !m.empty() && (e.month = MonthOf(m)) == 0) {
      what = "the month " + Quoted(m) + " is none (1 to 12, a month's name, or its code F to Z)";
      return false;
    }
    if (const std::string y = Field(row, col[kIxYear]); !y.empty()) {
      // The digits are tested first, so std::stoi meets only four of them. The range is the
      // hundred years that two digits can name without doubt: IssueOfFile reads 70 to 99 as 1970
      // to 1999 and 00 to 69 as 2000 to 2069.
      if (y.size() != 4 || !std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoi(y) < 1970 || std::stoi(y) > 2069) {
        what = "the year " + Quoted(y) + " is not four digits from 1970 to 2069";
        return false;
      }
      e.year = std::stoi(y);
    }
    // IssueOfFile tests the month alone and then uses the year as well, so a row with only one of
    // them has to stop here.
    if ((e.month == 0) != (e.year == 0)) {
      what = "a contract's month and year come together";
      return false;
    }
    if (!OptionalDate(Field(row, col[kIxLast]), "the last trading day", e.terms.last_day, what) ||
        !OptionalDate(Field(row, col[kIxMaturity]), "the maturity", e.terms.maturity, what))
      return false;
    if (const std::string u = Field(row, col[kIxUnderlying]); !u.empty()) {
      e.terms.underlying = Upper(u);
      if (!WellFormedSymbol(e.terms.underlying)) {
        what = "the underlying " + Quoted(u) + " is no symbol";
        return false;
      }
    }
    if (const std::string c = Field(row, col[kIxCoupon]); !c.empty() && !ParsePercent(c, e.terms.coupon)) {
      what = "the coupon " + Quoted(c) + " is not a percentage";
      return false;
    }
    if (const std::string l = Field(row, col[kIxLoad]); !l.empty()) {
      if (!ParsePercent(l, e.terms.load) || e.terms.load >= kMaxLoad) {
        what = "the sales charge " + Quoted(l) + " is not a percentage below 20";
        return false;
      }
    }
    out[Lower(e.file)] = std::move(e);
  }
  line = 0;
  return true;
}

// The class of the universe's issue of symbol, or a futures contract for a
// contract symbol, else a stock: what a file's issue is when nothing says.
IssueClass DefaultKind(const std::string& symbol) {
  // The order decides for a symbol found in more than one table: the first match wins, so a stock
  // comes before a fund of the same symbol.
  if (FindStock(symbol)) return IssueClass::kStock;
  if (FindFund(symbol)) return IssueClass::kFund;
  if (FindBond(symbol)) return IssueClass::kBond;
  if (FindOption(symbol)) return IssueClass::kOption;
  if (FindTreasury(symbol)) return IssueClass::kTreasury;
  if (FindIndex(symbol)) return IssueClass::kIndex;
  if (FindAverage(symbol)) return IssueClass::kAverage;
  // Asked after the tables, so a known issue whose symbol has the shape of a contract's keeps its
  // own kind.
  if (IsContractSymbol(symbol)) return IssueClass::kFuture;
  return IssueClass::kStock;
}

// The universe's terms of a known issue of the kind: what a file of its
// prices keeps (its prices and events are the file's).
FileTerms KnownTerms(IssueClass kind, const std::string& symbol) {
  // An unknown symbol returns these defaults untouched. IssueOfFile lays the index's terms over
  // whatever is found here.
  FileTerms t;
  switch (kind) {
    case IssueClass::kStock:
      if (const KnownStock* k = FindStock(symbol)) t.name = k->name;
      break;
    case IssueClass::kFund:
      if (const KnownFund* k = FindFund(symbol)) {
        t.name = k->name;
        t.load = k->load;
      }
      break;
    case IssueClass::kBond:
      if (const KnownBond* k = FindBond(symbol)) {
        t.coupon = k->coupon;
        t.maturity = BondMaturityDay(*k);
      }
      break;
    case IssueClass::kOption:
      if (const KnownOption* k = FindOption(symbol)) t.underlying = k->underlying;
      break;
    case IssueClass::kIndex:
      if (const KnownIndex* k = FindIndex(symbol)) t.name = k->name;
      break;
    case IssueClass::kAverage:
      if (const KnownAverage* k = FindAverage(symbol)) t.name = k->name;
      break;
    case IssueClass::kTreasury:  // the issue on the run changes: its terms are the index's
    case IssueClass::kFuture:
      break;
  }
  return t;
}

// The issue a price file gives, from its index entry or its name.
struct FileIssue {
  std::string symbol;
  IssueClass kind = IssueClass::kStock;
  FileTerms terms;
};

// False with what is wrong, and index_line set when it is the index entry's.
bool IssueOfFile(const std::string& stem, const IndexEntry* entry, FileIssue& out, int& index_line,
                 std::string& what) {
  index_line = 0;
  std::string symbol = Upper(stem);
  bool kind_given = false;
  // The last part of the name is a kind only when KindOfWord knows it: "GM.bond" gives GM and a
  // bond, while a symbol with a dot of its own keeps it when what follows is no kind.
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos && KindOfWord(stem.substr(dot + 1), out.kind)) {
    symbol = Upper(stem.substr(0, dot));
    kind_given = true;
  }
  if (entry) {
    // The index outranks the file's name, for the symbol and the kind separately: a row may give
    // one and leave the other to the name.
    if (!entry->symbol.empty()) symbol = entry->symbol;
    if (entry->kind_given) {
      out.kind = entry->kind;
      kind_given = true;
    }
  }
  // Sees the symbol before the month and year are joined to it. A bare root with those two columns
  // therefore does not become a future by itself, and the check below asks for the kind.
  if (!kind_given) out.kind = DefaultKind(symbol);
  if (entry) {
    // A term of another kind's is a mistake of the row, not a thing to pass over.
    const FileTerms& t = entry->terms;
    const bool coupon_kind = out.kind == IssueClass::kBond || out.kind == IssueClass::kTreasury;
    // One row for each term: whether the index gives it, whether it belongs to this kind, and the
    // words for the message.
    const struct {
      bool given;
      bool fits;
      const char* term;
      const char* whose;
    } terms[] = {
        {entry->month > 0, out.kind == IssueClass::kFuture, "a month and year", "a futures contract's"},
        {t.last_day != 0, out.kind == IssueClass::kFuture, "a last trading day", "a futures contract's"},
        {!t.underlying.empty(), out.kind == IssueClass::kOption, "an underlying stock", "an option's"},
        {t.coupon >= 0, coupon_kind, "a coupon", "a bond's or a treasury issue's"},
        {t.maturity != 0, coupon_kind, "a maturity", "a bond's or a treasury issue's"},
        {t.load >= 0, out.kind == IssueClass::kFund, "a sales charge", "a fund's"},
    };
    // The first term that is given but does not fit ends the work. A coupon on a fund reads "a
    // coupon is a bond's or a treasury issue's, not a fund's (give the kind)".
    for (const auto& term : terms) {
      if (!term.given || term.fits) continue;
      index_line = entry->line;
      what = std::string(term.term) + " is " + term.whose + ", not a " + std::string(KindWord(out.kind)) +
             "'s (give the kind)";
      return false;
    }
  }
  if (entry && entry->month > 0) {
    // Joining a month and year to a whole symbol would double them, as in CLZ26Z26, so the message
    // asks for the root, found by cutting the last three characters.
    if (IsContractSymbol(symbol)) {
      index_line = entry->line;
      what = symbol + " is a contract's whole symbol already; give its root (" + symbol.substr(0, symbol.size() - 3) +
             ") with the month and year, or neither";
      return false;
    }
    symbol += kMonthCodes[static_cast<size_t>(entry->month - 1)];
    // The two digits are written one by one to keep a leading zero: 2005 gives "05". The root CL
    // with month 12 and year 2026 becomes CLZ26.
    symbol += std::to_string(entry->year % 100 / 10) + std::to_string(entry->year % 10);
  }
  const std::string where = entry ? "its symbol " + Quoted(symbol) + " (index.csv line " + std::to_string(entry->line) + ")"
                                  : "its name";
  // Comes after the month and year were joined, so the length limit holds for the symbol as it
  // will be served.
  if (!WellFormedSymbol(symbol)) {
    what = where + " is no symbol (1 to " + std::to_string(kSymbolLimit) +
           " letters, digits, \".\" or \"&\"): name the file SYMBOL.csv or SYMBOL.KIND.csv, or give its symbol in "
           "index.csv";
    return false;
  }
  if (out.kind == IssueClass::kFuture && !IsContractSymbol(symbol)) {
    what = "a futures contract's symbol is its root, month code and year (CLZ26), not " + Quoted(symbol) +
           ": name the file so, or give its month and year in index.csv";
    return false;
  }
  if (out.kind == IssueClass::kAverage && !FindAverage(symbol)) {
    what = "the averages are IND, TRN, UTL and 65, not " + Quoted(symbol);
    return false;
  }
  out.symbol = symbol;
  // The terms are laid in layers, and the order matters: the universe's first, then an option's
  // underlying drawn from its symbol, then whatever the index gives, and last a contract's
  // computed day if none was given.
  out.terms = KnownTerms(out.kind, symbol);
  // More than two characters are needed so that something is left for the stock: IBMAB gives IBM.
  if (out.kind == IssueClass::kOption && out.terms.underlying.empty() && symbol.size() > 2) {
    // An option's symbol is its stock's and two letters (month, strike).
    out.terms.underlying = symbol.substr(0, symbol.size() - 2);
  }
  if (entry) {
    const FileTerms& t = entry->terms;
    if (!t.name.empty()) out.terms.name = t.name;
    if (t.load >= 0) out.terms.load = t.load;
    if (t.coupon >= 0) out.terms.coupon = t.coupon;
    if (t.maturity != 0) out.terms.maturity = t.maturity;
    if (!t.underlying.empty()) out.terms.underlying = t.underlying;
    if (t.last_day != 0) out.terms.last_day = t.last_day;
  }
  if (out.kind == IssueClass::kFuture && out.terms.last_day == 0) {
    // IsContractSymbol has passed the symbol, so its last three characters are a month code and
    // two digits. CLZ26 gives 26 and month 12, hence the last day of the December 2026 contract.
    // ReadPriceText refuses rows after that day.
    const int yy = (symbol[symbol.size() - 2] - '0') * 10 + (symbol.back() - '0');
    const int month = static_cast<int>(kMonthCodes.find(symbol[symbol.size() - 3])) + 1;
    out.terms.last_day = ContractLastDay(yy >= 70 ? 1900 + yy : 2000 + yy, month);
  }
  return true;
}

// A contract of a root priced in 32nds or eighths keeps its price codes
// when every price of its file lies on the root's step.
double FileTick(const std::string& symbol, const PriceFile& f) {
  // Meant for contract symbols only: it drops the month code and two digits without checking that
  // they are there.
  const FuturesRoot* root = FindRoot(symbol.substr(0, symbol.size() - 3));
  if (!root || (std::fabs(root->tick - 1.0 / 32) > 1e-12 && std::fabs(root->tick - 1.0 / 8) > 1e-12)) return 0;
  for (const Bar& b : f.bars) {
    for (double p : {b.open, b.high, b.low, b.close}) {
      // On a step of 1/32 a price of 110.15625 is 3525 steps and fits, while 110.16 is 3525.12 and
      // does not. One price off the step gives 0 for the whole file.
      const double steps = p / root->tick;
      if (std::fabs(steps - std::round(steps)) > 1e-6) return 0;
    }
  }
  return root->tick;
}

bool ReadWhole(const fs::path& path, std::string& text, std::string& what) {
  // The form with an error code reports a missing file through ec, where the plain form would
  // throw.
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    what = "cannot be read: " + ec.message();
    return false;
  }
  if (size > kMaxFileBytes) {
    what = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  // Binary mode hands over the bytes as they stand, without any change of line ends by the
  // platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    what = "cannot be read";
    return false;
  }
  std::ostringstream bytes;
  // An empty file inserts nothing, which sets the failbit of bytes. The stream is not tested
  // afterwards, so text simply comes out empty.
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

// Reads a table of a stock's events whose first role is their date: each
// row dated, then read into an event by read_row(row, columns, day, event,
// what), the days checked to run one way; out oldest first. False with the
// line and what is wrong.
template <typename Event, typename ReadRow>
bool ReadEvents(std::string_view text, const std::vector<ColumnRole>& roles, ReadRow read_row,
                std::vector<Event>& out, int& line, std::string& what) {
  // Columns without a role are passed over without a note, and a header without rows is not
  // refused here, as it is for prices.
  CsvTable table;
  if (!ReadCsvTable(text, table, line, what)) return false;
  line = table.header_line;
  std::vector<int> col;
  std::vector<std::string> unused;
  if (!MapColumns(table.header, roles, col, unused, what)) return false;
  std::vector<std::pair<Day, int>> order;
  for (const CsvRow& row : table.rows) {
    line = row.line;
    Day day = 0;
    DateForm form = DateForm::kIso;
    std::string why;
    // Takes column 0 for the date, so a table of roles passed in has to begin with it.
    if (!ParseTableDate(Field(row, col[0]), day, form, why)) {
      what = "the date " + why;
      return false;
    }
    Event e;
    if (!read_row(row, col, day, e, what)) return false;
    order.emplace_back(day, row.line);
    out.push_back(e);
  }
  int direction = 1;
  if (!OneWay(order, direction, line, what)) return false;
  // Turns the whole of out, which the loop only appends to, so the caller has to pass it in empty.
  if (direction < 0) std::reverse(out.begin(), out.end());
  line = 0;
  return true;
}

// The splits of a stock's splits file, oldest first, each on a day of bars.
bool ReadSplits(std::string_view text, const PriceFile& prices, const std::string& prices_name,
                std::vector<Split>& out, int& line, std::string& what) {
  // The positions count: ReadEvents reads the date from the first role, and row_split takes the
  // ratio from the second and the announcement from the third.
  static const std::vector<ColumnRole> roles = {
      {"the date", {"date", "day", "effective", "exdate"}, true},
      {"the ratio", {"ratio", "split", "splits", "stocksplits", "splitratio"}, true},
      {"the day it was announced", {"announced", "declared", "announcement"}, false},
  };
  auto row_split = [&](const CsvRow& row, const std::vector<int>& col, Day day, Split& s, std::string& what) {
    s.day = day;
    if (!ParseRatio(Field(row, col[1]), s.new_shares, s.old_shares)) {
      what = "the ratio " + Quoted(Field(row, col[1])) + " is none (new shares for old, as 2:1 or 3/2)";
      return false;
    }
    if (!OptionalDate(Field(row, col[2]), "the day it was announced", s.announced, what)) return false;
    if (s.announced > s.day) {
      what = "announced on " + SlashDate(s.announced) + ", after it took effect";
      return false;
    }
    // The search by halves relies on the bars being oldest first, as ReadPriceText leaves them.
    // For a day without a bar it stops at the next later one, or at the end, so the day is
    // compared again before the split is accepted.
    const auto at = std::lower_bound(prices.bars.begin(), prices.bars.end(), s.day,
                                     [](const Bar& b, Day d) { return b.day < d; });
    if (at == prices.bars.end() || at->day != s.day) {
      what = "the split of " + SlashDate(s.day) + " falls on no day of " + prices_name +
             ": a split takes effect on the first day its prices trade on the new basis";
      return false;
    }
    return true;
  };
  return ReadEvents(text, roles, row_split, out, line, what);
}

bool ReadDividends(std::string_view text, std::vector<FileDividend>& out, int& line, std::string& what) {
  static const std::vector<ColumnRole> roles = {
      {"the date", {"date", "day", "declared", "exdate"}, true},
      {"the amount", {"amount", "dividend", "dividends", "cashamount", "pershare", "value"}, true},
      {"the day it is payable", {"payable", "paydate", "paymentdate", "payabledate"}, false},
  };
  // Unlike a split, a dividend is not tied to a day of the price file. It may be payable on the
  // day it is dated, but not before.
  auto row_dividend = [](const CsvRow& row, const std::vector<int>& col, Day day, FileDividend& d,
                         std::string& what) {
    d.day = day;
    if (!ParseAmount(Field(row, col[1]), d.amount) || d.amount <= 0) {
      what = "the amount " + Quoted(Field(row, col[1])) + " is not a dividend per share";
      return false;
    }
    if (!OptionalDate(Field(row, col[2]), "the day it is payable", d.payable, what)) return false;
    if (d.payable != 0 && d.payable < d.day) {
      what = "payable on " + SlashDate(d.payable) + ", before it was declared";
      return false;
    }
    return true;
  };
  return ReadEvents(text, roles, row_dividend, out, line, what);
}

// "DIR/IBM.csv:12: what", the line left out when it is 0.
std::string Located(const fs::path& path, int line, const std::string& what) {
  return path.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what;
}

// The events files of a symbol.
struct EventFiles {
  // An empty path means the folder has no such file. At least one of the two is set, because an
  // entry is made only when a file is found.
  fs::path splits, dividends;
};

}  // namespace

// The market is written only in the last lines, so a false return leaves it as it was. The report
// may by then hold lines about files that read well. Faults of the folder or the index return at
// once; those of the other files are gathered.
bool LoadPriceFiles(const std::string& dir, Market& market, PriceFolderReport& report, std::string& error) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  std::vector<fs::path> paths;
  for (const auto& entry : it) {
    const std::string ext = Lower(entry.path().extension().string());
    if (ext == ".csv" && entry.is_regular_file(ec)) paths.push_back(entry.path());
  }
  // A directory is listed in no promised order. Sorting keeps the reports alike from run to run,
  // and settles which of two files giving the same symbol is read first.
  std::sort(paths.begin(), paths.end());

  std::vector<std::string> errors;
  // Notes the fault and lets the loop go on, so one run can report several faulty files.
  auto fail = [&](const fs::path& path, int line, const std::string& what) {
    errors.push_back(Located(path, line, what));
  };

  std::map<std::string, IndexEntry> index;  // by the file's name in lower case
  std::string text, what;
  int line = 0;
  // A pass of its own, before any price file, since what a file holds may depend on its row. That
  // is also why a fault here ends the load.
  for (const fs::path& p : paths) {
    if (Lower(p.filename().string()) != kIndexName) continue;
    if (!ReadWhole(p, text, what) || !ReadIndex(text, index, line, what)) {
      error = Located(p, line, what);
      return false;
    }
  }
  if (!index.empty()) report.read.push_back(std::string(kIndexName) + ": " + Counted(index.size(), "file") + " named");
  // A row for a file that is not in the folder is an error. Names are compared in lower case, like
  // the keys.
  for (const auto& named : index) {
    const std::string& name = named.first;
    const IndexEntry& entry = named.second;
    if (std::none_of(paths.begin(), paths.end(), [&name](const fs::path& p) { return Lower(p.filename().string()) == name; })) {
      error = Located(fs::path(dir) / std::string(kIndexName), entry.line,
                      "no file " + Quoted(entry.file) + " in " + dir);
      return false;
    }
  }

  std::map<std::string, PriceFile> files;
  std::map<std::string, fs::path> file_of;  // the price file of each symbol
  std::map<std::string, EventFiles> events;
  std::set<std::string> attempted;  // symbols whose price file was read, well or not
  for (const fs::path& p : paths) {
    const std::string name = p.filename().string();
    if (Lower(name) == kIndexName) continue;
    const std::string stem = p.stem().string();
    const std::string lower = Lower(stem);
    bool is_event = false;
    for (auto [suffix, member] : {std::pair{std::string_view(".splits"), &EventFiles::splits},
                                  std::pair{std::string_view(".dividends"), &EventFiles::dividends}}) {
      // The length test leaves something for the symbol in front of the suffix, and a file named
      // in the index is never taken for an events file. "IBM.splits.csv" has the stem "IBM.splits"
      // and gives IBM its splits path through the member pointer.
      if (lower.size() > suffix.size() && lower.ends_with(suffix) && !index.count(Lower(name))) {
        events[Upper(stem.substr(0, stem.size() - suffix.size()))].*member = p;
        is_event = true;
      }
    }
    if (is_event) continue;
    const auto entry = index.find(Lower(name));
    FileIssue issue;
    int index_line = 0;
    if (!IssueOfFile(stem, entry == index.end() ? nullptr : &entry->second, issue, index_line, what)) {
      // IssueOfFile sets index_line only when it was given an entry, so entry can be followed
      // here.
      if (index_line > 0) {
        fail(fs::path(dir) / entry->second.file, 0, "index.csv line " + std::to_string(index_line) + ": " + what);
      } else {
        fail(p, 0, what);
      }
      continue;
    }
    // Holds only files that were read well: a file that failed does not stop a later one from
    // giving the same symbol.
    if (const auto other = file_of.find(issue.symbol); other != file_of.end()) {
      fail(p, 0, "gives " + issue.symbol + ", as " + other->second.filename().string() + " does: keep one");
      continue;
    }
    PriceFile f;
    std::string summary;
    std::vector<std::string> warnings;
    // Noted before the file is read, so a failed read counts as well; the pass over the events
    // depends on it.
    attempted.insert(issue.symbol);
    const Day last_day = issue.kind == IssueClass::kFuture ? issue.terms.last_day : 0;
    if (!ReadWhole(p, text, what) || !ReadPriceText(text, issue.kind, last_day, f, summary, warnings, line, what)) {
      fail(p, line, what);
      continue;
    }
    // Has to follow ReadPriceText, which clears f before it fills it. FileTick likewise needs the
    // bars to be there.
    f.terms = issue.terms;
    if (issue.kind == IssueClass::kFuture) f.tick = FileTick(issue.symbol, f);
    report.read.push_back(name + ": " + issue.symbol + ", " + summary);
    for (const std::string& w : warnings) report.warnings.push_back(name + ": " + w);
    // Six characters or more bring this warning for the kinds in QuotedByRqt; the file is served
    // all the same.
    if (issue.symbol.size() > kQuotedSymbol && QuotedByRqt(issue.kind))
      report.warnings.push_back(name + ": the quote task asks current quotes by the first " +
                                std::to_string(kQuotedSymbol) + " characters of a symbol (" +
                                issue.symbol.substr(0, kQuotedSymbol) + "), so " + issue.symbol +
                                " has no current quote there; its history is asked whole");
    file_of[issue.symbol] = p;
    files[issue.symbol] = std::move(f);
  }

  // Waits until the price files are done, because the index can give a stock's symbol to a file of
  // any name, wherever it sorts.
  for (const auto& [symbol, e] : events) {
    const fs::path& any = e.splits.empty() ? e.dividends : e.splits;
    const auto f = files.find(symbol);
    if (f == files.end()) {
      // A symbol whose price file failed already has its own fault in the list, so its events
      // files add no second one.
      if (!attempted.count(symbol)) fail(any, 0, "no prices of " + symbol + " beside it (" + symbol + ".csv)");
      continue;
    }
    if (f->second.kind != IssueClass::kStock) {
      fail(any, 0, "splits and dividends are a stock's, and " + symbol + " is a " +
                       std::string(KindWord(f->second.kind)) + " (an option splits with its stock)");
      continue;
    }
    const std::string prices_name = file_of[symbol].filename().string();
    if (!e.splits.empty()) {
      if (!ReadWhole(e.splits, text, what) || !ReadSplits(text, f->second, prices_name, f->second.splits, line, what)) {
        fail(e.splits, line, what);
        // Goes on to the next symbol, so the dividends of this one are not read in this run.
        continue;
      }
      std::string list;
      for (const Split& s : f->second.splits)
        list += (list.empty() ? "" : ", ") + std::to_string(s.new_shares) + " for " + std::to_string(s.old_shares) +
                " on " + SlashDate(s.day);
      report.read.push_back(e.splits.filename().string() + ": " + Counted(f->second.splits.size(), "split") +
                            " of " + symbol + (list.empty() ? "" : " (" + list + ")"));
    }
    if (!e.dividends.empty()) {
      if (!ReadWhole(e.dividends, text, what) || !ReadDividends(text, f->second.dividends, line, what)) {
        fail(e.dividends, line, what);
        continue;
      }
      report.read.push_back(e.dividends.filename().string() + ": " + Counted(f->second.dividends.size(), "dividend") +
                            " of " + symbol);
    }
  }

  // A single fault refuses the folder, even if the other files read well. The error holds one line
  // for each fault, up to kMaxErrors.
  if (!errors.empty()) {
    error.clear();
    for (size_t i = 0; i < errors.size() && i < kMaxErrors; ++i) error += (i ? "\n" : "") + errors[i];
    if (errors.size() > kMaxErrors)
      error += "\n... and " + std::to_string(errors.size() - kMaxErrors) + " more files that cannot be served";
    return false;
  }
  // Has to be taken before the move, after which the size of files is unspecified.
  report.price_files = files.size();
  market.files = std::move(files);
  market.from_files = true;
  return true;
}

}  // namespace qmhost
