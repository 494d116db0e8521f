// Whole quote and history runs against a host that serves the user's own
// CSV files (--data-dir), on the virtual clock: the price files in the
// layouts users have (the host's own, a downloader's with an adjusted close,
// closes alone, a broker's newest first in mm/dd/yyyy) and one with a split
// beside it. Every quote line and every row of every history file must be
// the CSV's, on the basis the README states: quotes.dat as traded; a history
// file in the terms of the latest shares (the split notice applied to the
// days before it), whether fetched from the quote history or from TICKVAULT
// (whose days the quote history's pages of their years tell the splits of).
// (The quote task asks current quotes by five characters of a symbol, so the
// stocks here have five at most.)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_entry.h"
#include "host/market/market_days.h"
#include "hub/package.h"
#include "platform/dates.h"
#include "platform/file_stem.h"
#include "platform/market_calendar.h"
#include "platform/price_history.h"
#include "run/issue_record.h"
#include "run/last_update.h"
#include "tests/harness/package_run.h"

namespace qm::harness {
namespace {

// One day of a CSV, as traded.
struct Row {
  qmhost::Day day = 0;
  double open = 0, high = 0, low = 0, close = 0;
  int64_t volume = 0;
};

constexpr const char* kFirst = "2026-06-01";
constexpr const char* kSplitDay = "2026-08-25";  // SPLT splits 2 for 1

qmhost::Day Iso(const char* text) {
  qmhost::Day d = 0;
  EXPECT_TRUE(qmhost::ParseIsoDate(text, d)) << text;
  return d;
}

double Cents(double v) { return std::round(v * 100) / 100; }

// Every trading day from kFirst to the host's today, prices made from the
// day's place in the list; the split company's days before its split at
// twice the price and half the shares, as they traded.
std::vector<Row> Rows(int salt, bool split) {
  std::vector<Row> rows;
  int i = 0;
  for (qmhost::Day d = Iso(kFirst); d <= Iso(kHostToday); ++d) {
    if (!qmhost::IsMarketDay(d)) continue;
    const double base = 50 + 7 * salt + 6 * std::sin(i / 9.0) + 0.04 * i;
    Row r;
    r.day = d;
    r.open = Cents(base);
    r.close = Cents(base + 0.85 * std::sin(i * 1.7 + salt));
    r.high = Cents(std::max(r.open, r.close) + 0.25 + 0.1 * (i % 4));
    r.low = Cents(std::min(r.open, r.close) - 0.2 - 0.05 * (i % 3));
    r.volume = 1000000 + 12345 * i + 37 * salt;
    if (split && d < Iso(kSplitDay)) {
      r.open *= 2;
      r.high *= 2;
      r.low *= 2;
      r.close *= 2;
      r.volume /= 2;
    }
    rows.push_back(r);
    ++i;
  }
  return rows;
}

std::string IsoText(qmhost::Day d) {
  const qmhost::YearMonthDay c = qmhost::CalendarOf(d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

std::string UsText(qmhost::Day d) {
  const qmhost::YearMonthDay c = qmhost::CalendarOf(d);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", c.month, c.day, c.year);
  return text;
}

std::string Format(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The layouts, each written from the same rows.
enum class Layout { kHost, kDownloader, kCloses, kBroker };

std::string CsvText(Layout layout, const std::vector<Row>& rows) {
  std::string text;
  switch (layout) {
    case Layout::kHost:
      text = "date,open,high,low,close,volume,open_interest\n";
      for (const Row& r : rows)
        text += IsoText(r.day) + "," + Format("%.2f", r.open) + "," + Format("%.2f", r.high) + "," +
                Format("%.2f", r.low) + "," + Format("%.2f", r.close) + "," + std::to_string(r.volume) + ",\n";
      break;
    case Layout::kDownloader:
      // Six decimals of float noise, and an adjusted close that must not be served.
      text = "Date,Open,High,Low,Close,Adj Close,Volume\n";
      for (const Row& r : rows)
        text += IsoText(r.day) + "," + Format("%.6f", r.open + 2e-6) + "," + Format("%.6f", r.high) + "," +
                Format("%.6f", r.low - 1e-6) + "," + Format("%.6f", r.close) + "," +
                Format("%.6f", r.close * 0.97) + "," + std::to_string(r.volume) + "\n";
      break;
    case Layout::kCloses:
      text = "Date,Close\n";
      for (const Row& r : rows) text += IsoText(r.day) + "," + Format("%.2f", r.close) + "\n";
      break;
    case Layout::kBroker:
      text = "Date,Close/Last,Volume,Open,High,Low\r\n";
      for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        text += UsText(it->day) + "," + Format("$%.2f", it->close) + "," + std::to_string(it->volume) + "," +
                Format("$%.2f", it->open) + "," + Format("$%.2f", it->high) + "," + Format("$%.2f", it->low) + "\r\n";
      break;
  }
  return text;
}

struct Stock {
  const char* symbol;
  Layout layout;
  bool split;
  std::vector<Row> rows;
};

// A folder of CSV files that goes away with the test.
class DataDirRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("qmlink_data_dir_" + std::to_string(::getpid())));
    std::filesystem::create_directories(*dir_);
    stocks_ = new std::vector<Stock>{
        {"OWNCO", Layout::kHost, false, {}},
        {"DLCO", Layout::kDownloader, false, {}},
        {"CLSCO", Layout::kCloses, false, {}},
        {"BRKCO", Layout::kBroker, false, {}},
        {"SPLT", Layout::kHost, true, {}},
    };
    int salt = 0;
    for (Stock& s : *stocks_) {
      s.rows = Rows(++salt, s.split);
      std::ofstream(*dir_ / (std::string(s.symbol) + ".csv"), std::ios::binary) << CsvText(s.layout, s.rows);
    }
    std::ofstream(*dir_ / "SPLT.splits.csv", std::ios::binary) << "Date,Ratio\n" << kSplitDay << ",2:1\n";
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
    delete stocks_;
  }
  static std::vector<std::string> HostArgs() { return {"--data-dir", dir_->string()}; }
  // What the file's prices are as the program stores them: closes alone
  // have no range, and no volume.
  static Row Served(const Stock& s, const Row& r) {
    if (s.layout != Layout::kCloses) return r;
    return {r.day, r.close, r.close, r.close, r.close, 0};
  }

  static std::filesystem::path* dir_;
  static std::vector<Stock>* stocks_;
};

std::filesystem::path* DataDirRunTest::dir_ = nullptr;
std::vector<Stock>* DataDirRunTest::stocks_ = nullptr;

std::string IssueFile(const std::vector<IssueRecord>& records) {
  std::string bytes;
  for (const IssueRecord& r : records) bytes += EncodeIssueRecord(r);
  return bytes;
}

IssueRecord Record(const char* name, char type, char period) {
  IssueRecord r;
  r.name = name;
  r.type = type;
  r.symbol = name;
  r.period = period;
  r.field_code = '4';
  return r;
}

// The number in columns first to last (from 1) of the service's quote line,
// as quotes.dat holds it: the type letter and the 8-character code stand in
// its columns 1-8, column 9 on at its own character 9 on (from 0).
double Column(const std::string& line, size_t first, size_t last) {
  if (line.size() <= first) return -1;
  return std::atof(line.substr(first, last - first + 1).c_str());
}

TEST_F(DataDirRunTest, QuoteLinesAreTheLastDayOfEachCsvAsTraded) {
  Disk disk = PackageDisk();
  std::vector<IssueRecord> records;
  for (const Stock& s : *stocks_) records.push_back(Record(s.symbol, 'S', 'D'));
  disk["issues.dat"] = IssueFile(records);
  SharedBlock shared = PackageBlock();
  WriteQuoteTask(shared, 'C', kQuoteDate, hub::QuoteListFor(disk["issues.dat"]), true);
  const RunOutcome run = RunQmlink(disk, shared, HostArgs());
  ASSERT_EQ(disk.count(LastUpdatePath(shared)), 0u) << run.screen;
  std::map<std::string, std::string> lines;
  for (const std::string& l : TextLines(disk["quotes.dat"]))
    if (l.size() > 9 && l[0] == 'S') lines[l.substr(1, l.find(' ', 1) - 1)] = l;
  ASSERT_EQ(lines.size(), stocks_->size()) << disk["quotes.dat"];
  int compared = 0;
  for (const Stock& s : *stocks_) {
    SCOPED_TRACE(s.symbol);
    const std::string& line = lines[s.symbol];
    const Row last = Served(s, s.rows.back());
    const Row before = s.rows[s.rows.size() - 2];
    // LAST from column 10, CHANGE ending at 25, HIGH 34, LOW 43, VOL 00'S 53, DATE at 68.
    EXPECT_DOUBLE_EQ(Column(line, 10, 18), last.close) << line;
    EXPECT_NEAR(Column(line, 19, 25), Cents(last.close - before.close), 1e-9) << line;
    EXPECT_DOUBLE_EQ(Column(line, 26, 34), last.high) << line;
    EXPECT_DOUBLE_EQ(Column(line, 35, 43), last.low) << line;
    EXPECT_EQ(Column(line, 44, 53), std::round(last.volume / 100.0)) << line;
    EXPECT_EQ(line.substr(68, 8), qmhost::SlashDate(last.day)) << line;
    ++compared;
  }
  std::printf("quotes.dat: %d quote lines, each equal to its CSV's last day\n", compared);
}

TEST_F(DataDirRunTest, HistoryFilesHoldEveryDayOfEachCsvOnTheStatedBasis) {
  // Daily histories from the quote history (type S) of every layout, the
  // split company's months too, and two from TICKVAULT (type W).
  struct Wanted {
    const Stock* stock;
    char type;
    char period;
  };
  std::vector<Wanted> wanted;
  for (const Stock& s : *stocks_) wanted.push_back({&s, 'S', 'D'});
  const Stock& split = stocks_->back();
  wanted.push_back({&split, 'S', 'M'});
  wanted.push_back({&(*stocks_)[0], 'W', 'D'});
  wanted.push_back({&split, 'W', 'D'});
  std::vector<IssueRecord> records;
  std::string task = "N ";
  int16_t n = 1;
  const int16_t from = DateToDay(qmhost::SlashDate(Iso(kFirst)));
  const int16_t to = DateToDay(kQuoteDate);
  for (const Wanted& w : wanted) {
    records.push_back(Record(w.stock->symbol, w.type, w.period));
    task += EncodeHistoryEntry(HistoryEntry{w.period, w.type, n++, from, to, kMarkerNone});
  }
  Disk disk;
  disk["issues.dat"] = IssueFile(records);
  SharedBlock shared = PackageBlock();
  WriteHistoryTask(shared, task, true);
  const RunOutcome run = RunQmlink(disk, shared, HostArgs());
  ASSERT_EQ(disk.count(LastUpdatePath(shared)), 0u) << run.screen;

  const int16_t split_day = DateToDay(qmhost::SlashDate(Iso(kSplitDay)));
  int files = 0, rows = 0;
  double worst = 0;
  for (size_t k = 0; k < wanted.size(); ++k) {
    const Wanted& w = wanted[k];
    const Stock& s = *w.stock;
    SCOPED_TRACE(std::string(s.symbol) + " " + w.type + w.period);
    const IssueRecord r =
        DecodeIssueRecord(disk["issues.dat"].substr(k * kIssueRecordLength, kIssueRecordLength));
    const std::string path = "history/" + FileStem(s.symbol) + "." + w.type + "Q" + w.period;
    ASSERT_TRUE(disk.count(path)) << path << "\n" << run.screen;
    const std::vector<PriceRecord> got = DecodePriceFile('4', disk[path], r.record_count);
    // What the CSV says each record must be: a day, or a month gathered in
    // the terms of its end; in the latest shares, from TICKVAULT too (the
    // quote history's pages of its years tell the split).
    std::vector<PriceRecord> want;
    for (const Row& raw : s.rows) {
      const Row row = Served(s, raw);
      const int16_t day = DateToDay(qmhost::SlashDate(row.day));
      const bool before_split = s.split && day < split_day;
      const double factor = before_split ? 0.5 : 1;
      PriceRecord p;
      p.day = day;
      p.high = static_cast<float>(row.high * factor);
      p.low = static_cast<float>(row.low * factor);
      p.close = static_cast<float>(row.close * factor);
      // TICKVAULT shows shares, which the program stores in hundreds (a half
      // to the even number); the quote history shows hundreds.
      p.volume = static_cast<int32_t>(w.type == 'W' ? std::lrint(row.volume / 100.0 / factor)
                                                    : std::llround(std::round(row.volume / 100.0) / factor));
      if (w.period == 'D') {
        want.push_back(p);
        continue;
      }
      // A month: its days in the terms of its end (the split's month after
      // it), the months before the split then put in the latest shares.
      const int16_t month_end = PeriodDay(static_cast<int16_t>(day - 1), 'M');
      const double in_month_terms = s.split && day < split_day && month_end >= split_day ? 0.5 : 1;
      const double month_factor = month_end < split_day ? 0.5 : 1;
      p.high = static_cast<float>(row.high * in_month_terms * month_factor);
      p.low = static_cast<float>(row.low * in_month_terms * month_factor);
      p.close = static_cast<float>(row.close * in_month_terms * month_factor);
      const double shares = std::llround(row.volume / in_month_terms);
      if (!want.empty() && PeriodDay(static_cast<int16_t>(want.back().day - 1), 'M') == month_end) {
        PriceRecord& m = want.back();
        m.high = std::max(m.high, p.high);
        m.low = std::min(m.low, p.low);
        m.close = p.close;
        m.day = day;
        m.volume += static_cast<int32_t>(shares);  // summed in shares first, below in hundreds
        continue;
      }
      p.volume = static_cast<int32_t>(shares);
      want.push_back(p);
    }
    if (w.period == 'M') {
      for (PriceRecord& m : want) {
        m.day = PeriodDay(static_cast<int16_t>(m.day - 1), 'M');
        const double month_factor = m.day < split_day ? 0.5 : 1;
        m.volume = static_cast<int32_t>(std::llround(std::round(m.volume / 100.0) / month_factor));
      }
      // A month is stored under its last trading day: the one still running
      // on the last day asked is not.
      std::erase_if(want, [to](const PriceRecord& m) { return m.day > to; });
    }
    ASSERT_EQ(got.size(), want.size()) << path;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(DayToDate(want[i].day));
      EXPECT_EQ(got[i].day, want[i].day);
      for (auto [g, e] : {std::pair{got[i].high, want[i].high}, std::pair{got[i].low, want[i].low},
                          std::pair{got[i].close, want[i].close}}) {
        EXPECT_NEAR(g, e, 1e-4 * e);
        worst = std::max(worst, static_cast<double>(std::fabs(g - e)));
      }
      EXPECT_EQ(got[i].volume, want[i].volume);
      ++rows;
    }
    ++files;
  }
  std::printf("%d history files, %d rows, each equal to its CSV's day or month (largest price difference %.2g)\n",
              files, rows, worst);
}

// A folder the host cannot serve: the run never starts, and the error names
// the file and the line.
TEST_F(DataDirRunTest, ABadCsvKeepsTheHostFromStarting) {
  const std::filesystem::path bad = *dir_ / "bad";
  std::filesystem::create_directories(bad);
  std::ofstream(bad / "GOOD.csv") << "date,close\n2026-12-22,10\n";
  std::ofstream(bad / "LATE.csv") << "date,close\n2026-12-22,10\n2026-12-21,10\n2026-12-23,10\n";
  Disk disk = PackageDisk();
  SharedBlock shared = PackageBlock();
  WriteQuoteTask(shared, 'C', kQuoteDate, PackageIssues(disk), true);
  try {
    RunQmlink(disk, shared, {"--data-dir", bad.string()});
    ADD_FAILURE() << "the host started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("LATE.csv:4: 12/23/26 comes after 12/21/26"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(disk.count("quotes.dat"), 0u);
}

}  // namespace
}  // namespace qm::harness
