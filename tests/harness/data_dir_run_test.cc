// Whole quote and history runs against a host that serves the user's own
// CSV files (--data-dir), on the virtual clock: the price files in the
// layouts users have (the host's own, a downloader's with an adjusted close,
// closes alone, a broker's newest first in mm/dd/yyyy), one with a split
// beside it and one with two. Every quote line and every row of every history
// file must be the CSV's, on the basis the README states: quotes.dat as
// traded; a history file in the terms of the latest shares (each day
// multiplied by the product of the splits after it, old shares over new),
// whether fetched from the quote history or from TICKVAULT (whose days the
// quote history's pages of their years tell the splits of). (The quote task
// asks current quotes by five characters of a symbol, so the stocks here have
// five at most.)
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "tests/harness/price_csv.h"

namespace qm::harness {
namespace {

constexpr const char* kFirst = "2026-06-01";
// SPLT splits 2 for 1; TWOSP 2 for 1 on the same day, then 3 for 2.
const std::vector<CsvSplit> kOneSplit = {{"2026-08-25", 2, 1, "2:1"}};
const std::vector<CsvSplit> kTwoSplits = {{"2026-08-25", 2, 1, "2:1"}, {"2026-11-16", 3, 2, "3/2"}};

// A price as a page prints it (two decimals), read back.
double Printed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return std::strtod(text, nullptr);
}

struct Stock {
  const char* symbol;
  CsvLayout layout;
  std::vector<CsvSplit> splits;
  std::vector<CsvRow> rows;
};

// A folder of CSV files that goes away with the test.
class DataDirRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("qmlink_data_dir_" + std::to_string(::getpid())));
    std::filesystem::create_directories(*dir_);
    stocks_ = new std::vector<Stock>{
        {"OWNCO", CsvLayout::kHost, {}, {}},
        {"DLCO", CsvLayout::kDownloader, {}, {}},
        {"CLSCO", CsvLayout::kCloses, {}, {}},
        {"BRKCO", CsvLayout::kBroker, {}, {}},
        {"SPLT", CsvLayout::kHost, kOneSplit, {}},
        {"TWOSP", CsvLayout::kDownloader, kTwoSplits, {}},
    };
    int salt = 0;
    for (Stock& s : *stocks_) {
      s.rows = MadeUpRows(kFirst, kHostToday, ++salt, s.splits);
      std::ofstream(*dir_ / (std::string(s.symbol) + ".csv"), std::ios::binary) << CsvText(s.layout, s.rows);
      if (!s.splits.empty())
        std::ofstream(*dir_ / (std::string(s.symbol) + ".splits.csv"), std::ios::binary) << SplitsText(s.splits);
    }
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
    delete stocks_;
  }
  static std::vector<std::string> HostArgs() { return {"--data-dir", dir_->string()}; }
  // What the file's prices are as the program stores them: closes alone
  // have no range, and no volume.
  static CsvRow Served(const Stock& s, const CsvRow& r) {
    if (s.layout != CsvLayout::kCloses) return r;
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
    const CsvRow last = Served(s, s.rows.back());
    const CsvRow before = s.rows[s.rows.size() - 2];
    // LAST from column 10, CHANGE ending at 25, HIGH 34, LOW 43, VOL 00'S 53, DATE at 68.
    EXPECT_DOUBLE_EQ(Column(line, 10, 18), last.close) << line;
    EXPECT_NEAR(Column(line, 19, 25), Printed(last.close - before.close), 1e-9) << line;
    EXPECT_DOUBLE_EQ(Column(line, 26, 34), last.high) << line;
    EXPECT_DOUBLE_EQ(Column(line, 35, 43), last.low) << line;
    EXPECT_EQ(Column(line, 44, 53), std::round(last.volume / 100.0)) << line;
    EXPECT_EQ(line.substr(68, 8), qmhost::SlashDate(last.day)) << line;
    ++compared;
  }
  std::printf("quotes.dat: %d quote lines, each equal to its CSV's last day\n", compared);
}

// Old shares over new of the stock's splits after day after and on or
// before upto (program days): what a line dated after adjusts by for the
// splits up to upto.
double SplitsAfter(const Stock& s, int16_t after, int16_t upto = INT16_MAX) {
  double f = 1;
  for (const CsvSplit& c : s.splits) {
    const int16_t d = DateToDay(qmhost::SlashDate(IsoDay(c.day)));
    if (after < d && d <= upto) f *= static_cast<double>(c.old_shares) / c.new_shares;
  }
  return f;
}

TEST_F(DataDirRunTest, HistoryFilesHoldEveryDayOfEachCsvOnTheStatedBasis) {
  // Daily histories from the quote history (type S) of every layout, the
  // split companies' months too, and three from TICKVAULT (type W).
  struct Wanted {
    const Stock* stock;
    char type;
    char period;
  };
  std::vector<Wanted> wanted;
  for (const Stock& s : *stocks_) wanted.push_back({&s, 'S', 'D'});
  wanted.push_back({&(*stocks_)[0], 'W', 'D'});
  for (const Stock& s : *stocks_) {
    if (s.splits.empty()) continue;
    wanted.push_back({&s, 'S', 'M'});
    wanted.push_back({&s, 'W', 'D'});
  }
  std::vector<IssueRecord> records;
  std::string task = "N ";
  int16_t n = 1;
  const int16_t from = DateToDay(qmhost::SlashDate(IsoDay(kFirst)));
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
    for (const CsvRow& raw : s.rows) {
      const CsvRow row = Served(s, raw);
      const int16_t day = DateToDay(qmhost::SlashDate(row.day));
      const double factor = SplitsAfter(s, day);
      PriceRecord p;
      p.day = day;
      p.high = static_cast<float>(row.high * factor);
      p.low = static_cast<float>(row.low * factor);
      p.close = static_cast<float>(row.close * factor);
      // TICKVAULT shows shares, which the program stores in hundreds; the
      // quote history shows hundreds, which a 3-for-2 split can make a half.
      // Either is stored as the whole number, a half to the even one.
      p.volume = static_cast<int32_t>(w.type == 'W' ? std::lrint(row.volume / 100.0 / factor)
                                                    : std::lrint(std::round(row.volume / 100.0) / factor));
      if (w.period == 'D') {
        want.push_back(p);
        continue;
      }
      // A month: its days in the terms of its end (the splits within the
      // month after them), as the page prints them, the month then put in
      // the latest shares by the splits after its end.
      const int16_t month_end = PeriodDay(static_cast<int16_t>(day - 1), 'M');
      const double in_month_terms = SplitsAfter(s, day, month_end);
      const double month_factor = SplitsAfter(s, month_end);
      p.high = static_cast<float>(Printed(row.high * in_month_terms) * month_factor);
      p.low = static_cast<float>(Printed(row.low * in_month_terms) * month_factor);
      p.close = static_cast<float>(Printed(row.close * in_month_terms) * month_factor);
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
        m.volume = static_cast<int32_t>(std::lrint(std::round(m.volume / 100.0) / SplitsAfter(s, m.day)));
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
        EXPECT_NEAR(g, e, 1e-6 * e);  // a single's rounding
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
