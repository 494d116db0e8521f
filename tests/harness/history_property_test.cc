// The files hold the host's market: history runs of every kind of issue,
// arriving every way a real run meets (one fetch, a kill before any file
// operation or a full disk at any write and then the next run, a first fetch
// followed by an update every market day, a re-fetch over stored records, a
// fetch older than the quote history reaches, a resume after carrier loss or
// silence at any request, replies cut into reads anywhere), each held row by
// row against the service host's own series (history_truth.h). Beside its
// synthetic market the host serves a user's CSV file (--data-dir): a stock
// with two splits, in a broker's layout.
//
// The suite runs the short form: every way, with the sweeps thinned. The long
// form (tools/history-property.sh, QM_HISTORY_PROPERTY=long) sweeps every
// point. Each test prints its figure: rows checked, rows differing (goal 0),
// runs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_entry.h"
#include "host/market/price_files.h"
#include "hub/history_view.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/market_calendar.h"
#include "run/issue_record.h"
#include "run/last_update.h"
#include "tests/harness/history_truth.h"
#include "tests/harness/package_run.h"
#include "tests/harness/price_csv.h"

namespace qm::harness {
namespace {

constexpr int kMaxRuns = 12;  // a run and its resumes; more is a task that never ends
constexpr const char* kToday = "12/22/26";
constexpr const char* kTo = "12/21/26";

bool LongForm() {
  const char* form = std::getenv("QM_HISTORY_PROPERTY");
  return form != nullptr && std::string(form) == "long";
}

// Every step-th point of a sweep in the short form; all of them in the long.
int Step(int short_step) { return LongForm() ? 1 : short_step; }

// The user's own prices: CSVSP.csv in a broker's layout (newest first,
// mm/dd/yyyy, "$"), from 03/03/25 to the runs' today, with a 2-for-1 split
// on 08/17/26 (within the month of daily updates) and a 3-for-2 one on
// 10/19/26 (after the re-fetches' middle run), so that 2026's monthly page
// holds both notices; and a day it did not trade within the quote history's
// reach and one before it (TICKVAULT's days).
constexpr const char* kCsvSymbol = "CSVSP";
const std::vector<CsvSplit> kCsvSplits = {{"2026-08-17", 2, 1, "2:1"}, {"2026-10-19", 3, 2, "3/2"}};

// The folder the host reads, made once for the test binary and removed at
// its end, and the host's market over it, which the files are held against.
struct PriceFolder {
  std::filesystem::path dir;
  qmhost::Market market;

  PriceFolder()
      : dir(std::filesystem::temp_directory_path() / ("qmlink_history_prices_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    const std::vector<CsvRow> rows =
        MadeUpRows("2025-03-03", "2026-12-22", 3, kCsvSplits, {"2025-07-15", "2026-11-05"});
    std::ofstream(dir / (std::string(kCsvSymbol) + ".csv"), std::ios::binary) << CsvText(CsvLayout::kBroker, rows);
    std::ofstream(dir / (std::string(kCsvSymbol) + ".splits.csv"), std::ios::binary) << SplitsText(kCsvSplits);
    qmhost::PriceFolderReport report;
    std::string error;
    if (!qmhost::LoadPriceFiles(dir.string(), market, report, error))
      throw std::runtime_error("the test's price folder: " + error);
  }
  ~PriceFolder() { std::filesystem::remove_all(dir); }
  PriceFolder(const PriceFolder&) = delete;
  PriceFolder& operator=(const PriceFolder&) = delete;
};

const PriceFolder& Prices() {
  static const PriceFolder folder;
  return folder;
}

// An issue and the first day its first run asks for.
struct Asked {
  TruthIssue issue;
  const char* from;
};

// Every kind: stocks with one split in range (UNH daily), two (MSFT monthly),
// one older than the quote history reaches (NKE: TICKVAULT before page 22),
// a split on the to day (JBHT), weekly through TICKVAULT (AMZN); a fund, a
// bond, an option, a treasury issue; a futures contract and an index future;
// the four averages (one monthly, through TICKVAULT); an issue only TICKVAULT
// has, in all three periods; a cash index and a contract of type X; the CSV
// stock daily (from before the quote history's reach) and monthly.
const Asked kKinds[] = {
    {{"UNH", 'S', "UNH", 'D', '4'}, "01/02/26"},
    {{"MSFT", 'S', "MSFT", 'M', '4'}, "01/01/17"},
    {{"NKE", 'S', "NKE", 'D', '4'}, "06/02/25"},
    {{"JBHT", 'S', "JBHT", 'D', '1'}, "12/01/26"},
    {{"AMZN", 'S', "AMZN", 'W', '4'}, "01/05/26"},
    {{"FMAGX", 'M', "FMAGX", 'D', '1'}, "09/01/26"},
    {{"ATT8.75", 'B', "T8.75", 'D', '4'}, "09/01/26"},
    {{"IBMAL", 'O', "IBMAL", 'D', '2'}, "06/01/26"},
    {{"TB10Y", 'T', "TB10Y", 'D', '4'}, "09/01/26"},
    {{"CRUDE", 'V', "CLF27", 'D', '7'}, "11/16/26"},
    {{"SPFUT", 'V', "SPH27", 'D', '8'}, "11/02/26"},
    {{"DOWIND", 'X', "IND", 'D', '4'}, "11/02/26"},
    {{"DOWTRN", 'X', "TRN", 'D', '3'}, "09/01/26"},
    {{"DOWUTL", 'X', "UTL", 'M', '4'}, "01/01/24"},
    {{"DOW65", 'X', "65", 'D', '4'}, "12/01/26"},
    {{"XOM", 'W', "XOM", 'D', '4'}, "06/01/26"},
    {{"XOM", 'W', "XOM", 'W', '4'}, "01/05/26"},
    {{"XOM", 'W', "XOM", 'M', '4'}, "01/01/22"},
    {{"SP500", 'X', "SPX", 'D', '3'}, "11/02/26"},
    {{"GOLD", 'X', "GCG27", 'D', '9'}, "12/01/26"},
    {{kCsvSymbol, 'S', kCsvSymbol, 'D', '4'}, "06/02/25"},
    {{kCsvSymbol, 'S', kCsvSymbol, 'M', '4'}, "03/01/25"},
    // Splits in days only TICKVAULT gives, which no quote-history page of the
    // fetch announces: IBM's of 04/14/25 in ten years daily (TICKVAULT beyond
    // page 22), UNH's of 08/25/26 in its weeks, NKE's of 04/09/26 in the days
    // of an issue only TICKVAULT has, and IBM's in the days of its option.
    {{"IBM", 'S', "IBM", 'D', '4'}, "01/04/16"},
    {{"UNH", 'S', "UNH", 'W', '4'}, "01/05/26"},
    {{"NKETV", 'W', "NKE", 'D', '4'}, "01/02/26"},
    {{"IBMAP", 'O', "IBMAP", 'D', '2'}, "01/02/25"},
};

// A few of them, one of each database and a split, and the CSV stock's
// months (two notices on one page), for the sweeps that run the task
// hundreds of times.
const Asked kFew[] = {
    {{"UNH", 'S', "UNH", 'D', '4'}, "07/01/26"},
    {{"MSFT", 'S', "MSFT", 'M', '4'}, "01/01/17"},
    {{"XOM", 'W', "XOM", 'D', '4'}, "10/01/26"},
    {{"CRUDE", 'V', "CLF27", 'D', '7'}, "12/01/26"},
    {{"DOWIND", 'X', "IND", 'D', '4'}, "12/01/26"},
    {{kCsvSymbol, 'S', kCsvSymbol, 'M', '4'}, "03/01/25"},
};

// The first trading day after day.
int16_t NextMarketDay(int16_t day) {
  do {
    ++day;
  } while (IsMarketClosed(day) != 0);
  return day;
}

// mm/dd/yy as the host's --today takes it and as the fake's date.
std::string IsoDate(const std::string& mmddyy) {
  return "20" + mmddyy.substr(6, 2) + "-" + mmddyy.substr(0, 2) + "-" + mmddyy.substr(3, 2);
}
std::string FakeDate(const std::string& mmddyy) {
  return mmddyy.substr(0, 2) + "-" + mmddyy.substr(3, 2) + "-20" + mmddyy.substr(6, 2);
}

// A package of issues on a disk that outlasts the runs, the task runs that
// were made on it, and the notes they left in autolog.dat.
struct Package {
  std::vector<Asked> asked;
  std::vector<Promise> promises;
  Disk disk;
  SharedBlock shared = PackageBlock();
  int runs = 0;
  bool page_mode = false;
  std::string last_screen;

  explicit Package(std::vector<Asked> issues) : asked(std::move(issues)) {
    std::string records;
    for (const Asked& a : asked) {
      IssueRecord r;
      r.name = a.issue.name;
      r.type = a.issue.type;
      r.symbol = a.issue.symbol;
      r.period = a.issue.period;
      r.field_code = a.issue.field_code;
      records += EncodeIssueRecord(r);
    }
    disk["issues.dat"] = records;
    promises.resize(asked.size());
  }

  // The task of every issue from from (its own first day when empty) to to,
  // as `hub history --from --to` writes it, run on today.
  std::string TaskRecord(const std::string& from, const std::string& to) {
    std::string record = "N ";
    for (size_t k = 0; k < asked.size(); ++k) {
      const int16_t f = DateToDay(from.empty() ? asked[k].from : from.c_str());
      record += EncodeHistoryEntry(
          HistoryEntry{asked[k].issue.period, asked[k].issue.type, static_cast<int16_t>(k + 1), f, DateToDay(to), kMarkerNone});
    }
    return record;
  }

  // Records what the task asks, for the truth: the union of the ranges and
  // the date of the last run that asked for the issue (the splits after it
  // are not yet in its file).
  void Promised(const std::string& record, const std::string& today) {
    const int16_t day = DateToDay(today);
    for (size_t k = 0; k < HistoryEntryCount(record); ++k) {
      const HistoryEntry e = EntryAt(record, k);
      Promise& p = promises[static_cast<size_t>(e.record_number - 1)];
      p.from = p.from == 0 ? e.from_day : std::min(p.from, e.from_day);
      p.to = std::max(p.to, e.to_day);
      p.today = day;
    }
  }

  // One run of qmlink on the package: the task in record (or lastupdt.dat
  // when record is empty), against a host of extra options on today.
  RunOutcome RunOnce(const std::string& record, const std::string& today,
                     const std::vector<std::string>& extra = {},
                     const std::function<void(FakePlatform&)>& prepare = {}, const LineCuts& cuts = {}) {
    if (!record.empty()) WriteHistoryTask(shared, record, true);
    shared.ForcePageMode = page_mode;
    std::vector<std::string> args = {"--today", IsoDate(today), "--data-dir", Prices().dir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ++runs;
    RunOutcome o = RunQmlink(disk, shared, args, [&](FakePlatform& f) {
      f.date = FakeDate(today);
      if (prepare) prepare(f);
    }, cuts);
    last_screen = o.screen;
    return o;
  }

  // Resumes from lastupdt.dat until it is gone, each run with the same
  // cuts. False when it never went.
  bool ResumeToEnd(const std::string& today, const LineCuts& cuts = {}) {
    for (int k = 0; k < kMaxRuns && WriteHistoryResumeTask(disk, shared, true); ++k)
      RunOnce("", today, {}, {}, cuts);
    return !disk.count(LastUpdatePath(shared));
  }

  // The task, then its resumes on a sound line.
  bool Fetch(const std::string& record, const std::string& today, const std::vector<std::string>& extra = {},
             const std::function<void(FakePlatform&)>& prepare = {}, const LineCuts& cuts = {}) {
    Promised(record, today);
    first = RunOnce(record, today, extra, prepare, cuts);
    return ResumeToEnd(today, cuts);
  }
  RunOutcome first;  // the task's first run

  std::string Notes() const {
    auto it = disk.find("autolog.dat");
    return it == disk.end() ? "" : it->second;
  }

  // Every file against the market.
  // Every file against the market, and every note the runs left against
  // what explains it: a split, "data listed as NA" for an issue with such a
  // day in its range, or one of also (the notes a break of the run gives).
  void Hold(const std::string& label, Figure& figure, const std::vector<std::string>& also = {}) const {
    const qmhost::Market& market = Prices().market;
    std::vector<std::string> explained = also;
    for (size_t k = 0; k < asked.size(); ++k) {
      if (promises[k].from == 0) continue;  // never asked
      const std::vector<TruthRow> truth = ExpectedRows(market, asked[k].issue, promises[k]);
      CheckIssue(disk, static_cast<int16_t>(k + 1), asked[k].issue, truth, Notes(), label, figure);
      if (std::any_of(truth.begin(), truth.end(), [](const TruthRow& t) { return t.note == 'j'; }))
        explained.push_back(KeyOf(asked[k].issue) + "data listed as NA");
      if (std::any_of(truth.begin(), truth.end(), [](const TruthRow& t) { return t.note == 'N'; }))
        explained.push_back(KeyOf(asked[k].issue) + "not traded");
      // A contract listed after the from day.
      if (asked[k].issue.type == 'V' && !truth.empty() && truth.front().record.day > NextMarketDay(promises[k].from))
        explained.push_back(KeyOf(asked[k].issue) + "earlier dates unavailable");
      // A data file that starts after the from day: the service's history
      // goes back to its first day only.
      if (FirstPricedDay(market, asked[k].issue) > NextMarketDay(promises[k].from) && asked[k].issue.type == 'S')
        explained.push_back(KeyOf(asked[k].issue) + "incomplete history");
    }
    for (const std::string& note : LoggedNotes(Notes())) {
      // A split notice's note; "split basis unknown" only where also says.
      const bool split =
          note.compare(kKeyLength, 6, "split ") == 0 && note.substr(kKeyLength) != "split basis unknown";
      const bool known = std::any_of(explained.begin(), explained.end(), [&](const std::string& e) {
        return note == e || note.substr(kKeyLength) == e;
      });
      if (!split && !known) figure.Differ("notes", label + ": the note \"" + note + "\" is not explained");
    }
    figure.runs += runs;
  }

  static constexpr size_t kKeyLength = 10;
  static std::string KeyOf(const TruthIssue& i) {
    std::string key = std::string(i.name) + "_" + i.period + i.type;
    key.resize(kKeyLength, ' ');
    return key;
  }
  // The notes of autolog.dat's notes blocks, each as its key and its text.
  static std::vector<std::string> LoggedNotes(const std::string& log) {
    std::vector<std::string> notes;
    bool in_block = false;
    for (const std::string& line : TextLines(log)) {
      if (line.rfind("Retrieval notes", 0) == 0) {
        in_block = true;
        continue;
      }
      // A block a kill or a full disk cut short leaves pieces of lines.
      if (!in_block || line.find("Retrieval") != std::string::npos || line.size() < kKeyLength + 2) {
        in_block = false;
        continue;
      }
      const size_t second = 42;
      const std::string first = line.substr(0, std::min(line.size(), second));
      notes.push_back(first.substr(0, kKeyLength) + Trimmed(first.substr(kKeyLength + 1)));
      if (line.size() > second + kKeyLength)
        notes.push_back(line.substr(second, kKeyLength) + Trimmed(line.substr(second + kKeyLength + 2)));
    }
    return notes;
  }
  static std::string Trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
  }
};

void Report(const char* what, const Figure& figure) {
  std::printf("%s: %s\n", what, FigureLine(figure).c_str());
  for (const std::string& d : figure.differences) std::printf("  %s\n", d.c_str());
}

std::vector<Asked> Kinds() { return {std::begin(kKinds), std::end(kKinds)}; }
std::vector<Asked> Few() { return {std::begin(kFew), std::end(kFew)}; }
// The issues of the sweeps that run the task at every file operation: every
// kind in the long form.
std::vector<Asked> Swept() { return LongForm() ? Kinds() : Few(); }

// The number of host queries in the run: where a break can come.
int Queries(const RunOutcome& o) {
  return static_cast<int>(std::count_if(o.host_notes.begin(), o.host_notes.end(), [](const std::string& n) {
    return n.rfind("service: query", 0) == 0 || n.rfind("service: invalid query", 0) == 0;
  }));
}

TEST(HistoryPropertyTest, OneFetchInScrollAndPageMode) {
  Figure figure;
  for (bool page_mode : {false, true}) {
    Package p(Kinds());
    p.page_mode = page_mode;
    EXPECT_TRUE(p.Fetch(p.TaskRecord("", kTo), kToday)) << p.last_screen;
    p.Hold(page_mode ? "page mode" : "scroll mode", figure);
    if (page_mode) std::printf("%s\n", p.Notes().c_str());
  }
  Report("one fetch", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

// The host's output handed over in pieces: every output cut at random places
// (fixed seeds), in both modes.
TEST(HistoryPropertyTest, RepliesCutIntoReadsAnywhere) {
  Figure figure;
  const int seeds = LongForm() ? 40 : 4;
  for (bool page_mode : {false, true}) {
    for (int seed = 1; seed <= seeds; ++seed) {
      Package p(Kinds());
      p.page_mode = page_mode;
      const std::string label = std::string(page_mode ? "page" : "scroll") + " seed " + std::to_string(seed);
      LineCuts cuts;
      cuts.seed = static_cast<uint64_t>(seed);
      // Pieces of some tens to some thousands of bytes: a read that ends
      // within a line, and one that takes a page's end and the next page's
      // head.
      static constexpr size_t kMeans[] = {64, 512, 1500, 200};
      cuts.mean = kMeans[static_cast<size_t>(seed) % std::size(kMeans)];
      EXPECT_TRUE(p.Fetch(p.TaskRecord("", kTo), kToday, {}, {}, cuts)) << label;
      p.Hold(label, figure);
    }
  }
  Report("replies cut at random", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}


// Noise on the line: one byte in some hundreds changed in the first run
// (the resumes on a sound line). A changed digit can make a price that could
// be, which nothing on the page tells, so the files are held against what any
// market row is: no row of a closed day, no price or volume below 0, no close
// outside its day's range; and the runs end.
TEST(HistoryPropertyTest, ANoisyLineWritesNoRowThatCannotBeAMarketDays) {
  Figure figure;
  const int seeds = LongForm() ? 60 : 6;
  for (int seed = 1; seed <= seeds; ++seed) {
    Package p(Kinds());
    LineCuts noise;
    noise.seed = static_cast<uint64_t>(seed);
    noise.mean = 0;
    noise.corrupt = 700 + 300 * static_cast<size_t>(seed % 4);
    const std::string record = p.TaskRecord("", kTo);
    p.RunOnce(record, kToday, {}, {}, noise);
    if (!WriteHistoryResumeTask(p.disk, p.shared, true)) p.RunOnce(record, kToday);
    EXPECT_TRUE(p.ResumeToEnd(kToday)) << "seed " << seed;
    for (size_t k = 0; k < p.asked.size(); ++k)
      CheckPlausible(p.disk, static_cast<int16_t>(k + 1), p.asked[k].issue, "seed " + std::to_string(seed), figure);
    figure.runs += p.runs;
  }
  Report("a noisy line", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

// The one sound run of issues, for the sweeps to count their points in.
struct Counted {
  int file_ops = 0;
  int writes = 0;
  int queries = 0;
  std::vector<size_t> outputs;
  std::vector<bool> paged;  // the output holds a page's end mark
};

Counted CountSoundRun(const std::vector<Asked>& issues) {
  Package p(issues);
  Counted c;
  p.Promised(p.TaskRecord("", kTo), kToday);
  const RunOutcome o = p.RunOnce(p.TaskRecord("", kTo), kToday, {}, [&](FakePlatform& f) {
    f.on_file_op = [&](const char* op, const std::string&) {
      ++c.file_ops;
      if (std::string(op) == "write") ++c.writes;
    };
  });
  c.queries = Queries(o);
  c.outputs = o.outputs;
  return c;
}

struct Killed {};

// The price history files and the issue file of a disk.
Disk HistoryFiles(const Disk& disk) {
  Disk files;
  for (const auto& [path, bytes] : disk)
    if (path == "issues.dat" || path.rfind("history/", 0) == 0) files[path] = bytes;
  return files;
}

// The files of the unbroken run of Swept(), made once.
const Disk& UnbrokenFiles() {
  static const Disk* files = [] {
    Package p(Swept());
    EXPECT_TRUE(p.Fetch(p.TaskRecord("", kTo), kToday));
    return new Disk(HistoryFiles(p.disk));
  }();
  return *files;
}

// The task's first run broken by fault (which sets it up on the fake), then
// the next run (the resume from lastupdt.dat when the broken run left one,
// else the same task again, as a user or cron would start it) and its
// resumes: the files held against the market, the notes against what
// explains them and also, and the files byte for byte as the unbroken run's.
void BreakTheFirstRun(const std::string& label, const std::function<void(FakePlatform&)>& fault,
                      const std::vector<std::string>& also, Figure& figure) {
  Package p(Swept());
  const std::string record = p.TaskRecord("", kTo);
  p.Promised(record, kToday);
  try {
    p.RunOnce(record, kToday, {}, fault);
  } catch (const Killed&) {
  }
  if (!WriteHistoryResumeTask(p.disk, p.shared, true)) p.RunOnce(record, kToday);
  EXPECT_TRUE(p.ResumeToEnd(kToday)) << label;
  p.Hold(label, figure, also);
  for (const auto& [path, bytes] : UnbrokenFiles()) {
    auto it = p.disk.find(path);
    if (it == p.disk.end() || it->second != bytes) figure.Differ(path, label + ": " + path + " is not the unbroken run's");
  }
}

// A kill before file operation k of the task's first run.
TEST(HistoryPropertyTest, AKillBeforeEveryFileOperationAndTheNextRun) {
  const Counted sound = CountSoundRun(Swept());
  ASSERT_GT(sound.file_ops, 10);
  Figure figure;
  for (int stop = 0; stop < sound.file_ops; stop += Step(2)) {
    int seen = 0;
    BreakTheFirstRun("killed before file operation " + std::to_string(stop), [&](FakePlatform& f) {
      f.on_file_op = [&seen, stop](const char*, const std::string&) {
        if (seen++ == stop) throw Killed{};
      };
    }, {}, figure);
  }
  Report("a kill before every file operation", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

// The disk fills at write k of the task's first run and stays full for the
// rest of it (the write itself keeps what fits); the next run has room.
TEST(HistoryPropertyTest, AFullDiskAtEveryWriteAndTheNextRun) {
  const Counted sound = CountSoundRun(Swept());
  ASSERT_GT(sound.writes, 5);
  Figure figure;
  for (int full = 0; full < sound.writes; full += Step(1)) {
    int writes = 0;
    BreakTheFirstRun("disk full at write " + std::to_string(full), [&](FakePlatform& f) {
      f.partial_writes = true;
      f.on_file_op = [&writes, full, &f](const char* op, const std::string&) {
        if (std::string(op) == "write" && writes++ == full) f.disk_free = full % 7;
      };
    }, {"disk full"}, figure);
  }
  Report("a full disk at every write", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

// mm/dd/yy of a day.
std::string Date(int16_t day) { return DayToDate(day); }

// A first fetch of a year, as `hub history` asks it, then `hub history`
// every market day of a month (a split in it, and one of the CSV stock),
// each asking from the day after what is stored to the day before its date.
TEST(HistoryPropertyTest, AFirstFetchThenAnUpdateEveryMarketDayOfAMonth) {
  const std::vector<Asked> issues = {
      {{"UNH", 'S', "UNH", 'D', '4'}, ""},   {{"UNH", 'S', "UNH", 'M', '4'}, ""},
      {{"XOM", 'W', "XOM", 'D', '4'}, ""},   {{"XOM", 'W', "XOM", 'W', '4'}, ""},
      {{"DOWIND", 'X', "IND", 'D', '4'}, ""}, {{"TB10Y", 'T', "TB10Y", 'D', '4'}, ""},
      {{"IBMAL", 'O', "IBMAL", 'D', '2'}, ""}, {{"CRUDE", 'V', "CLF27", 'D', '7'}, ""},
      {{kCsvSymbol, 'S', kCsvSymbol, 'D', '4'}, ""}, {{kCsvSymbol, 'S', kCsvSymbol, 'M', '4'}, ""},
      // UNH's split in days only TICKVAULT gives: its weeks, and the days of
      // an issue only TICKVAULT has.
      {{"UNH", 'S', "UNH", 'W', '4'}, ""},    {{"UNHTV", 'W', "UNH", 'D', '4'}, ""},
  };
  Package p(issues);
  Figure figure;
  int updates = 0;
  for (int16_t day = DateToDay("08/03/26"); day <= DateToDay("09/04/26"); ++day) {
    if (IsMarketClosed(day) != 0) continue;
    std::vector<hub::ChosenIssue> chosen;
    std::string error;
    ASSERT_TRUE(hub::ChooseHistoryIssues(p.disk.at("issues.dat"), hub::HistoryChoice{}, Date(day), chosen, error))
        << error;
    if (chosen.empty()) continue;
    EXPECT_TRUE(p.Fetch(hub::HistoryTaskRecord(chosen), Date(day))) << Date(day) << "\n" << p.last_screen;
    ++updates;
  }
  EXPECT_GT(updates, 20);
  p.Hold("cron", figure);
  Report("a first fetch, then an update every market day of a month", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

// The issues of the re-fetches: monthly and daily, of stocks with a split
// and of the CSV stock with two, and a TICKVAULT issue.
std::vector<Asked> ReFetched() {
  return {
      {{"IBM", 'S', "IBM", 'M', '4'}, "01/01/16"},
      {{"IBM", 'S', "IBM", 'D', '4'}, "01/02/25"},
      {{"UNH", 'S', "UNH", 'D', '4'}, "01/02/26"},
      {{"UNH", 'S', "UNH", 'M', '4'}, "01/01/20"},
      {{"XOM", 'W', "XOM", 'D', '4'}, "06/01/26"},
      {{kCsvSymbol, 'S', kCsvSymbol, 'D', '4'}, "03/03/25"},
      {{kCsvSymbol, 'S', kCsvSymbol, 'M', '4'}, "03/01/25"},
  };
}

// One run's task of the re-fetches: on today, the issues of ReFetched() by
// their place, each from and to a day.
struct Stage {
  const char* today;
  std::vector<std::pair<int, std::pair<const char*, const char*>>> entries;  // issue, from, to

  std::string Record() const {
    const std::vector<Asked> issues = ReFetched();
    std::string record = "N ";
    for (const auto& [k, range] : entries) {
      const TruthIssue& i = issues[static_cast<size_t>(k)].issue;
      record += EncodeHistoryEntry(HistoryEntry{i.period, i.type, static_cast<int16_t>(k + 1),
                                                DateToDay(range.first), DateToDay(range.second), kMarkerNone});
    }
    return record;
  }
};

// The first two runs of the first two ways: before IBM's split, then
// before UNH's and the CSV stock's second.
const Stage kBeforeTheSplits = {"04/01/25",
                                {{0, {"01/01/16", "03/31/25"}},
                                 {1, {"01/02/25", "03/31/25"}},
                                 {5, {"03/03/25", "03/31/25"}},
                                 {6, {"03/01/25", "03/31/25"}}}};
const Stage kBetweenTheSplits = {"08/24/26",
                                 {{2, {"01/02/26", "08/21/26"}},
                                  {3, {"01/01/20", "08/21/26"}},
                                  {4, {"06/01/26", "08/21/26"}},
                                  {5, {"03/03/25", "08/21/26"}},
                                  {6, {"03/01/25", "08/21/26"}}}};

const std::vector<std::vector<Stage>> kReFetchWays = {
    // A first fetch before the split, the whole range again after it.
    {kBeforeTheSplits, kBetweenTheSplits,
     {kToday, {{0, {"01/01/16", kTo}}, {1, {"01/02/25", kTo}}, {2, {"01/02/26", kTo}}, {3, {"01/01/20", kTo}},
               {4, {"06/01/26", kTo}}, {5, {"03/03/25", kTo}}, {6, {"03/01/25", kTo}}}}},
    // The same, the later fetch from inside the stored range.
    {kBeforeTheSplits, kBetweenTheSplits,
     {kToday, {{0, {"01/01/25", kTo}}, {1, {"03/03/25", kTo}}, {2, {"08/03/26", kTo}}, {3, {"06/01/26", kTo}},
               {4, {"08/03/26", kTo}}, {5, {"08/03/26", kTo}}, {6, {"06/01/26", kTo}}}}},
    // The later days first (a split among them), then the older ones.
    {{kToday, {{0, {"01/01/21", kTo}}, {2, {"08/03/26", kTo}}, {3, {"01/01/26", kTo}}, {4, {"10/01/26", kTo}},
               {5, {"09/01/26", kTo}}, {6, {"01/01/26", kTo}}}},
     {kToday, {{0, {"01/01/16", "12/31/20"}}, {2, {"01/02/26", "07/31/26"}}, {3, {"01/01/20", "12/31/25"}},
               {4, {"06/01/26", "09/30/26"}}, {5, {"03/03/25", "08/31/26"}}, {6, {"03/01/25", "12/31/25"}}}}},
};

// A fetch over records stored by earlier runs, before a split that the
// later run's pages announce (IBM 04/14/25, UNH 08/25/26, the CSV stock's
// 08/17/26 and 10/19/26, one in each later run): every stored record must
// come to the new basis. Monthly and daily, whole and from inside the stored
// range (the CSV stock's stored days older than the daily pages reach); and
// a fetch of the days before the stored ones, whose pages do not reach the
// split the stored ones were adjusted for.
TEST(HistoryPropertyTest, AReFetchOverStoredRecords) {
  Figure figure;
  int way = 0;
  for (const std::vector<Stage>& stages : kReFetchWays) {
    Package p(ReFetched());
    for (const Stage& st : stages) EXPECT_TRUE(p.Fetch(st.Record(), st.today)) << st.today << "\n" << p.last_screen;
    p.Hold("way " + std::to_string(++way), figure);
  }
  Report("a re-fetch over stored records", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

// The first way's last run, over what the two before stored, loses its
// carrier at every request k and is resumed: a line that stops after a page
// announced a split, before the pages reached the stored days, must leave
// the file on one basis and its entry to the next run. The short form
// breaks the CSV stock's daily run (its stored days older than the pages
// reach, a split the last run's pages announce) at every request; the long
// form the run of every issue.
TEST(HistoryPropertyTest, AReFetchOverStoredRecordsResumedAfterCarrierLossAtEveryRequest) {
  const std::vector<Stage>& stages = kReFetchWays[0];
  Stage last = stages.back();
  if (!LongForm()) std::erase_if(last.entries, [](const auto& e) { return e.first != 5; });
  Package stored(ReFetched());
  for (size_t n = 0; n + 1 < stages.size(); ++n) ASSERT_TRUE(stored.Fetch(stages[n].Record(), stages[n].today));
  Package sound = stored;
  ASSERT_TRUE(sound.Fetch(last.Record(), last.today));
  const int queries = Queries(sound.first);
  Figure figure;
  for (int k = 1; k <= queries; ++k) {
    Package p = stored;
    const int before = p.runs;
    EXPECT_TRUE(p.Fetch(last.Record(), last.today, {"--drop-after", std::to_string(k - 1)}))
        << "--drop-after " << k - 1;
    EXPECT_GT(p.runs, before + 1) << "--drop-after " << k - 1 << ": the host never broke the run";
    p.Hold("--drop-after " + std::to_string(k - 1), figure, {"carrier lost", "communications problem"});
    figure.runs -= before;  // the stored runs count once, below
  }
  figure.runs += stored.runs;
  Report("a re-fetch over stored records, resumed after carrier loss at every request", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

void BreakAtEveryRequest(const char* option, const char* what) {
  Figure figure;
  Package sound(Kinds());
  ASSERT_TRUE(sound.Fetch(sound.TaskRecord("", kTo), kToday));
  const int queries = Queries(sound.first);
  for (int k = 1; k <= queries; k += Step(9)) {
    Package p(Kinds());
    EXPECT_TRUE(p.Fetch(p.TaskRecord("", kTo), kToday, {option, std::to_string(k - 1)}))
        << option << " " << k - 1;
    EXPECT_GT(p.runs, 1) << option << " " << k - 1 << ": the host never broke the run";
    p.Hold(std::string(option) + " " + std::to_string(k - 1), figure,
           {"carrier lost", "communications problem", "//Tickvault not available"});
  }
  Report(what, figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

TEST(HistoryPropertyTest, AResumeAfterCarrierLossAtEveryRequest) {
  BreakAtEveryRequest("--drop-after", "a resume after carrier loss at every request");
}

TEST(HistoryPropertyTest, AResumeAfterSilenceAtEveryRequest) {
  BreakAtEveryRequest("--mute-after", "a resume after silence at every request");
}

// Every page of the sound run's replies cut at every byte offset (the short
// form: some offsets of each page), in scroll and page mode.
TEST(HistoryPropertyTest, EveryPageCutAtEveryOffset) {
  Figure figure;
  for (bool page_mode : {false, true}) {
    Package sound(Few());
    sound.page_mode = page_mode;
    ASSERT_TRUE(sound.Fetch(sound.TaskRecord("", kTo), kToday));
    const std::vector<size_t> outputs = sound.first.outputs;
    for (size_t n = 0; n < outputs.size(); ++n) {
      if (outputs[n] < 100) continue;  // echoes and prompts: no page
      const size_t step = LongForm() ? 1 : std::max<size_t>(outputs[n] / 2, 1);
      for (size_t at = step / 2 + 1; at < outputs[n]; at += step) {
        Package p(Few());
        p.page_mode = page_mode;
        LineCuts cuts;
        cuts.chunk = static_cast<int32_t>(n);
        cuts.at = at;
        const std::string label = std::string(page_mode ? "page" : "scroll") + " output " +
                                  std::to_string(n) + " cut at " + std::to_string(at);
        EXPECT_TRUE(p.Fetch(p.TaskRecord("", kTo), kToday, {}, {}, cuts)) << label;
        p.Hold(label, figure);
      }
    }
  }
  Report("every page cut at every offset", figure);
  EXPECT_EQ(figure.rows_differing, 0);
}

}  // namespace
}  // namespace qm::harness
