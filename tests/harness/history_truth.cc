#include "tests/harness/history_truth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/service/futures_page.h"
#include "host/service/history_days.h"
#include "host/market/market_days.h"
#include "host/service/page_text.h"
#include "notes/retrieval_notes.h"
#include "platform/dates.h"
#include "platform/file_stem.h"
#include "platform/market_calendar.h"
#include "run/issue_record.h"

namespace qm::harness {

namespace {

using qmhost::Bar;
using qmhost::DayKind;
using qmhost::IssueClass;

constexpr size_t kExamples = 60;
constexpr int64_t kExamplesPerFile = 3;
// Daily quote-history pages reach back 22 pages of 12 weekdays.
constexpr size_t kQuoteHistoryWeekdays = 22 * 12;

// The program counts days from 1 on 01/01/1970, the host from 0.
qmhost::Day HostDay(int16_t day) { return day - 1; }
int16_t ProgramDay(qmhost::Day day) { return static_cast<int16_t>(day + 1); }

// Where an issue's history comes from, by its record.
enum class Source : int8_t {
  kQuoteHistory,  // stocks, daily (then TICKVAULT beyond page 22) and monthly
  kAverages,      // the four averages, daily
  kFutures,       // contracts and the cash indexes, daily
  kTickvault,     // everything else
};

bool IsAverage(std::string_view s) { return s == "IND" || s == "TRN" || s == "UTL" || s == "65"; }

Source SourceOf(const TruthIssue& i) {
  if (i.type == 'S' && i.period != 'W') return Source::kQuoteHistory;
  if (i.type == 'X' && IsAverage(i.symbol)) return i.period == 'D' ? Source::kAverages : Source::kTickvault;
  if ((i.type == 'X' || i.type == 'V') && i.period == 'D') return Source::kFutures;
  return Source::kTickvault;
}

qmhost::Issue HostIssue(const TruthIssue& i) {
  const std::string s = i.symbol;
  switch (i.type) {
    case 'M': return {IssueClass::kFund, s};
    case 'B': return {IssueClass::kBond, s};
    case 'O': return {IssueClass::kOption, s};
    case 'T': return {IssueClass::kTreasury, s};
    case 'V': return {IssueClass::kFuture, s};
    case 'X':
      if (IsAverage(s)) return {IssueClass::kAverage, s};
      return {qmhost::IsContractSymbol(s) ? IssueClass::kFuture : IssueClass::kIndex, s};
    default: return {IssueClass::kStock, s};
  }
}

// A price as a page prints it, read back.
double Printed(double value, int decimals) { return std::strtod(qmhost::Fixed(value, decimals).c_str(), nullptr); }

// A price as a futures record codes it, read back.
double Decoded(double value, const std::string& codes) {
  const int64_t t = qmhost::CodedPrice(value, codes);
  if (codes[0] == '5') return static_cast<double>(t / 100) + static_cast<double>(t % 100) / 32;
  if (codes[0] == '3') return static_cast<double>(t / 10) + static_cast<double>(t % 10) / 8;
  const size_t n = std::string_view("ABC2EFG").find(codes.size() > 1 ? codes[1] : 'C');
  return static_cast<double>(t) / std::pow(10.0, n == std::string_view::npos ? 2 : static_cast<double>(n));
}

// The factor the prices of day are adjusted by: every split after it up to
// the last run's date, old shares over new. (An option splits with its
// stock; the other kinds never split.)
double SplitFactor(const std::vector<qmhost::Split>& splits, qmhost::Day day) {
  double f = 1;
  for (const qmhost::Split& s : splits)
    if (s.day > day) f *= static_cast<double>(s.old_shares) / s.new_shares;
  return f;
}

// A day of the series before the carries are settled.
struct Item {
  int16_t day = 0;
  enum Kind : int8_t { kPrices, kNotTraded, kNoClose } kind = kPrices;
  bool tickvault = false;  // read from a TICKVAULT report
  double factor = 1;       // the splits' adjustment of its prices
  PriceRecord record;
};

PriceRecord Priced(double high, double low, double close, double volume, double factor) {
  PriceRecord r;
  r.high = static_cast<float>(high * factor);
  r.low = static_cast<float>(low * factor);
  r.close = static_cast<float>(close * factor);
  r.volume = static_cast<int32_t>(std::nearbyint(volume / factor));
  return r;
}

// What the pages of an issue are made from, for the range promised: the
// host's issue, the last run's date, the decimals its prices are printed
// with, and its splits from the range's first day to the last run's date.
struct Series {
  qmhost::Issue issue;
  qmhost::Day today = 0;
  qmhost::Day last = 0;  // the range's end, not after today
  int decimals = 2;
  std::vector<qmhost::Split> splits;
};

Series SeriesOf(const qmhost::Market& market, const TruthIssue& ti, const Promise& p) {
  Series s;
  s.issue = HostIssue(ti);
  s.today = HostDay(p.today);
  s.last = std::min(HostDay(p.to), s.today);
  s.decimals = qmhost::PriceDecimals(market, s.issue);
  s.splits = qmhost::SplitsBetween(market, s.issue, HostDay(p.from), s.today);
  return s;
}

// Daily items from the quote-history or averages pages (and, for a stock,
// from TICKVAULT before page 22), or TICKVAULT alone.
std::vector<Item> DailyItems(const qmhost::Market& market, const TruthIssue& ti, const Promise& p,
                             Source source) {
  const Series series = SeriesOf(market, ti, p);
  const qmhost::Issue& issue = series.issue;
  const qmhost::Day today = series.today;
  const qmhost::Day last = series.last;
  const int decimals = series.decimals;
  const std::vector<qmhost::Split>& splits = series.splits;
  qmhost::Day reach = HostDay(p.from);
  if (source == Source::kQuoteHistory) {
    reach = std::max(reach, HostDay(QuoteHistoryReach(p.today)));
  } else if (source == Source::kTickvault) {
    reach = last + 1;
  }
  std::vector<Item> items;
  for (qmhost::Day d = HostDay(p.from); d <= last; ++d) {
    if (!qmhost::IsMarketDay(d)) continue;
    Bar bar;
    const bool tickvault = d < reach;
    // TICKVAULT lists the days an issue has prices; the quote history every
    // weekday.
    if (tickvault && !qmhost::BarOn(market, issue, d, bar)) continue;
    const DayKind kind = qmhost::HistoryDay(market, issue, d, today, bar);
    Item it;
    it.day = ProgramDay(d);
    it.tickvault = tickvault;
    if (kind == DayKind::kTraded) {
      const double f = SplitFactor(splits, d);
      it.factor = f;
      const double volume = tickvault ? static_cast<double>(bar.volume) / 100
                                      : static_cast<double>(std::llround(static_cast<double>(bar.volume) / 100));
      it.record = Priced(Printed(bar.high, decimals), Printed(bar.low, decimals),
                         Printed(bar.close, decimals), volume, f);
    } else {
      it.kind = kind == DayKind::kNoClose && tickvault ? Item::kNoClose : Item::kNotTraded;
    }
    it.record.day = it.day;
    items.push_back(it);
  }
  return items;
}

// Weeks and months from TICKVAULT, or months from the quote history: whole
// periods, in the terms of their end, each under its last market day.
std::vector<Item> PeriodItems(const qmhost::Market& market, const TruthIssue& ti, const Promise& p,
                              Source source) {
  const Series series = SeriesOf(market, ti, p);
  std::vector<Item> items;
  for (const qmhost::PeriodBar& pb :
       qmhost::GatherPeriods(market, series.issue, ti.period, HostDay(p.from), series.last, series.today)) {
    if (!pb.complete || !pb.traded || pb.bar.day < HostDay(p.from)) continue;
    const qmhost::Day end = pb.bar.day;
    Item it;
    it.day = ProgramDay(end);
    it.tickvault = source == Source::kTickvault;
    const double f = SplitFactor(series.splits, end);
    const double volume = it.tickvault ? static_cast<double>(pb.bar.volume) / 100
                                       : static_cast<double>(std::llround(static_cast<double>(pb.bar.volume) / 100));
    const int decimals = series.decimals;
    it.record = Priced(Printed(pb.bar.high, decimals), Printed(pb.bar.low, decimals),
                       Printed(pb.bar.close, decimals), volume, f);
    it.record.day = it.day;
    items.push_back(it);
  }
  return items;
}

std::vector<Item> FuturesItems(const qmhost::Market& market, const TruthIssue& ti, const Promise& p) {
  const qmhost::Issue issue = HostIssue(ti);
  const std::string codes = qmhost::PriceCodes(market, issue);
  const qmhost::Day last = std::min(HostDay(p.to), HostDay(p.today));
  std::vector<Item> items;
  for (qmhost::Day d = HostDay(p.from); d <= last; ++d) {
    Bar bar;
    if (!qmhost::IsMarketDay(d) || !qmhost::BarOn(market, issue, d, bar)) continue;
    Item it;
    it.day = ProgramDay(d);
    PriceRecord& r = it.record;
    r.day = it.day;
    r.high = static_cast<float>(Decoded(bar.high, codes));
    r.low = static_cast<float>(Decoded(bar.low, codes));
    r.close = static_cast<float>(Decoded(bar.close, codes));
    r.open = static_cast<float>(Decoded(bar.open, codes));
    r.volume = static_cast<int32_t>(bar.volume);
    r.open_interest = static_cast<int32_t>(bar.open_interest);
    items.push_back(it);
  }
  return items;
}

}  // namespace

int16_t QuoteHistoryReach(int16_t today) {
  return ProgramDay(qmhost::WeekdaysBack(HostDay(today), qmhost::kEarliestDay, kQuoteHistoryWeekdays).back());
}

int16_t FirstPricedDay(const qmhost::Market& market, const TruthIssue& issue) {
  Bar first;
  return qmhost::FirstBar(market, HostIssue(issue), first) ? ProgramDay(first.day) : 0;
}

void Figure::Differ(const std::string& file, const std::string& what) {
  ++rows_differing;
  if (++per_file[file] <= kExamplesPerFile && differences.size() < kExamples) differences.push_back(what);
}

std::vector<TruthRow> ExpectedRows(const qmhost::Market& market, const TruthIssue& issue,
                                   const Promise& promise) {
  const Source source = SourceOf(issue);
  std::vector<Item> items;
  if (source == Source::kFutures) {
    items = FuturesItems(market, issue, promise);
  } else if (issue.period == 'D') {
    items = DailyItems(market, issue, promise, source);
  } else {
    items = PeriodItems(market, issue, promise, source);
  }
  // The carries, oldest first: a day without prices takes the close of the
  // nearest earlier day that has one, volume 0.
  std::vector<TruthRow> rows;
  const auto earlier_close = [&](int16_t not_before) -> float {
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
      if (!r->optional && r->record.day >= not_before && r->record.close != 0) return r->record.close;
    return 0;
  };
  bool regular_after = false;  // TICKVAULT reads newest first: a regular line newer than this one
  std::vector<bool> newer_regular(items.size(), false);
  for (size_t k = items.size(); k-- > 0;) {
    newer_regular[k] = regular_after;
    if (items[k].tickvault && items[k].kind == Item::kPrices) regular_after = true;
  }
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    TruthRow row;
    row.record = it.record;
    // Hundreds rounded on a quote-history page, then divided by the split.
    if (source == Source::kQuoteHistory && it.tickvault) row.volume_slack = 0.5 / it.factor;
    if (it.kind != Item::kPrices) {
      float close = 0;
      if (it.tickvault) {
        // The TICKVAULT carry looks no further back than the second row of
        // its columns.
        close = earlier_close(static_cast<int16_t>(promise.from + 1));
        if (it.kind == Item::kNoClose && !newer_regular[k]) {
          row.optional = true;
          row.why = "an NA day before any regular line has nothing to carry";
          row.note = 'j';
        }
      } else {
        close = earlier_close(promise.from);
        if (close == 0 && it.day == promise.from) {
          for (size_t l = k + 1; l < items.size() && close == 0; ++l)
            if (items[l].kind == Item::kPrices) close = items[l].record.close;
        }
      }
      if (close == 0 && !row.optional) {
        row.optional = true;
        row.why = "a day not traded with no earlier close to carry";
        if (it.tickvault) row.note = 'N';
      }
      row.record.high = row.record.low = row.record.close = close;
      row.record.volume = 0;
      if (it.kind == Item::kNoClose) row.note = 'j';
    }
    rows.push_back(row);
  }
  return rows;
}

namespace {

bool Near(float got, float want) {
  const double tolerance = 2e-6 * std::max(1.0, std::fabs(static_cast<double>(want)));
  return std::fabs(static_cast<double>(got) - want) <= tolerance;
}

// Whether the retrieval log notes holds the note code under the issue's key.
bool Noted(const std::string& log, const TruthIssue& ti, char code) {
  std::string key = std::string(ti.name) + "_" + ti.period + ti.type;
  key.resize(kNoteKeyLength, ' ');
  int32_t position = 1;
  const std::string text = DecodeNote(std::string(kNoteKeyLength, ' ') + code, position);
  return log.find(key + " " + text) != std::string::npos || log.find(key + "  " + text) != std::string::npos;
}

// Volumes pass through a single on their way from the page: beyond 2^24 they
// keep 24 bits. slack: what the truth allows beyond.
bool NearWhole(int32_t got, int32_t want, double slack = 0) {
  return static_cast<double>(std::llabs(int64_t{got} - want)) <=
         1 + slack + 1.2e-7 * std::fabs(static_cast<double>(want));
}

// The fields of the layout that differ, in words; empty when none.
std::string FieldsDiffering(char field_code, const PriceRecord& got, const PriceRecord& want, double volume_slack) {
  const PriceLayout& l = LayoutFor(field_code);
  std::string out;
  char text[96];
  const auto price = [&](const char* name, bool held, float g, float w) {
    if (held && !Near(g, w)) {
      std::snprintf(text, sizeof text, " %s %.6g (want %.6g)", name, g, w);
      out += text;
    }
  };
  price("high", l.high >= 0, got.high, want.high);
  price("low", l.low >= 0, got.low, want.low);
  price("close", l.close >= 0, got.close, want.close);
  if (l.volume >= 0 && !NearWhole(got.volume, want.volume, volume_slack)) {
    std::snprintf(text, sizeof text, " volume %d (want %d)", got.volume, want.volume);
    out += text;
  }
  if (l.open_interest >= 0 && !NearWhole(got.open_interest, want.open_interest)) {
    std::snprintf(text, sizeof text, " open interest %d (want %d)", got.open_interest, want.open_interest);
    out += text;
  }
  return out;
}

}  // namespace

namespace {

// The records issue record n counts, after holding the record against its
// file: the file holds them all, the record's days are theirs, and the days
// ascend. Each disagreement is a row differing.
std::vector<PriceRecord> StoredRecords(const std::map<std::string, std::string>& disk, int16_t n,
                                       const TruthIssue& ti, const std::string& who, const std::string& file_key,
                                       Figure& figure, IssueRecord& r) {
  auto issues = disk.find("issues.dat");
  const size_t at = static_cast<size_t>(n - 1) * kIssueRecordLength;
  if (issues == disk.end() || issues->second.size() < at + kIssueRecordLength) {
    figure.Differ(file_key, who + "no issue record");
    return {};
  }
  r = DecodeIssueRecord(std::string_view(issues->second).substr(at, kIssueRecordLength));
  auto file = disk.find("history/" + FileStem(ti.name) + "." + ti.type + "Q" + ti.period);
  const std::string bytes = file == disk.end() ? "" : file->second;
  const int64_t length = PriceRecordLength(r.field_code);
  if (r.record_count < 0 || static_cast<int64_t>(bytes.size()) < r.record_count * length) {
    figure.Differ(file_key, who + "the file holds " + std::to_string(bytes.size() / static_cast<size_t>(length)) +
                                " records, its issue record counts " + std::to_string(r.record_count));
  }
  std::vector<PriceRecord> records = DecodePriceFile(r.field_code, bytes, r.record_count);
  if (!records.empty() && (r.first_day != records.front().day || r.last_day != records.back().day)) {
    figure.Differ(file_key, who + "the issue record's days " + DayToDate(r.first_day) + " to " +
                                DayToDate(r.last_day) + " are not its file's " + DayToDate(records.front().day) +
                                " to " + DayToDate(records.back().day));
  }
  for (size_t k = 1; k < records.size(); ++k) {
    if (records[k].day <= records[k - 1].day) {
      figure.Differ(file_key, who + "record " + std::to_string(k + 1) + " " + DayToDate(records[k].day) +
                                  " does not follow " + DayToDate(records[k - 1].day));
    }
  }
  return records;
}

}  // namespace

void CheckIssue(const std::map<std::string, std::string>& disk, int16_t n, const TruthIssue& ti,
                const std::vector<TruthRow>& truth, const std::string& notes, const std::string& label,
                Figure& figure) {
  const std::string file_key = std::string(ti.name) + " " + ti.period;
  const std::string who = label + " " + file_key + ": ";
  ++figure.files;
  IssueRecord r;
  const std::vector<PriceRecord> records = StoredRecords(disk, n, ti, who, file_key, figure, r);
  std::map<int16_t, const PriceRecord*> stored;
  for (const PriceRecord& p : records) stored[p.day] = &p;
  for (const TruthRow& t : truth) {
    auto it = stored.find(t.record.day);
    if (it == stored.end()) {
      if (t.optional && (t.note == 0 || Noted(notes, ti, t.note))) {
        ++figure.expected[t.why];
        continue;
      }
      ++figure.rows_checked;
      figure.Differ(file_key, who + DayToDate(t.record.day) + " missing" +
                                  (t.optional ? std::string(" (") + t.why + ", without its note)" : ""));
      continue;
    }
    ++figure.rows_checked;
    const std::string differing = FieldsDiffering(r.field_code, *it->second, t.record, t.volume_slack);
    if (!differing.empty()) figure.Differ(file_key, who + DayToDate(t.record.day) + differing);
    stored.erase(it);
  }
  for (const auto& [day, record] : stored) {
    ++figure.rows_checked;
    figure.Differ(file_key, who + DayToDate(day) + " stored, but the market has no such row");
  }
}

void CheckPlausible(const std::map<std::string, std::string>& disk, int16_t n, const TruthIssue& ti,
                    const std::string& label, Figure& figure) {
  const std::string file_key = std::string(ti.name) + " " + ti.period;
  const std::string who = label + " " + file_key + ": ";
  ++figure.files;
  IssueRecord r;
  const std::vector<PriceRecord> records = StoredRecords(disk, n, ti, who, file_key, figure, r);
  const PriceLayout& l = LayoutFor(r.field_code);
  for (const PriceRecord& p : records) {
    ++figure.rows_checked;
    const bool ranged = l.high >= 0 && l.low >= 0 && p.high != 0;
    const bool fits = p.high >= 0 && p.low >= 0 && p.close >= 0 && p.volume >= 0 && p.open_interest >= 0 &&
                      (!ranged || (p.low <= p.close && p.close <= p.high)) &&
                      (ti.period != 'D' || IsMarketClosed(p.day) == 0);
    if (!fits) {
      char text[128];
      std::snprintf(text, sizeof text, "%s high %g low %g close %g volume %d", DayToDate(p.day).c_str(), p.high,
                    p.low, p.close, p.volume);
      figure.Differ(file_key, who + text + ": no market row");
    }
  }
}

std::string FigureLine(const Figure& f) {
  std::string line = "rows checked " + std::to_string(f.rows_checked) + ", rows differing " +
                     std::to_string(f.rows_differing) + " (goal 0), runs " + std::to_string(f.runs) +
                     ", files " + std::to_string(f.files);
  for (const auto& [why, count] : f.expected) line += "; expected: " + std::to_string(count) + " x " + why;
  for (const auto& [file, count] : f.per_file) line += "\n  " + file + ": " + std::to_string(count) + " rows differ";
  return line;
}

}  // namespace qm::harness
