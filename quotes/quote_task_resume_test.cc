// Stops at every point of a quote run and of its resume: a kill before each
// file operation, and a disk that fills at each byte count. After each stop
// the menu program's part is played (lastupdt.dat becomes the next "X" task,
// or, without one, the task is run again), until the list is complete; the
// quotes, headlines and notes must then be those of an unbroken run.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "notes/retrieval_notes.h"
#include "quotes/continuation.h"
#include "quotes/issue_batches.h"
#include "quotes/quote_task.h"
#include "quotes/quote_testing.h"
#include "quotes/request_exchange.h"
#include "run/last_update.h"

namespace qm {
namespace {

using testing_quotes::Cols;
using testing_quotes::DatabaseService;
using testing_quotes::Entry;
using testing_quotes::Page;
using testing_quotes::SortedQuoteLines;

// What a kill does to the program: it ends where it stands.
struct Killed {};

const std::string kEntered = Page({"ENTER"});
const std::string kHeader = "VOLUME IN 00'S, YIELD IN %   SYMBOL  LAST";

// The list: an index first (written after every other line), stocks in
// several batches (two with news, one the service never lists), a future,
// a daily close, a fund and a second index.
std::vector<std::string> List() {
  std::vector<std::string> list = {Entry('X', "DOWIND", "IND")};
  const char* stocks[] = {"IBM", "GE", "F", "KO", "T", "XX", "MO", "AA", "BA", "CAT", "DD", "HP"};
  for (const char* symbol : stocks) {
    const std::string code = std::string("C") + symbol;
    const bool news = std::string(symbol) == "IBM" || std::string(symbol) == "BA";
    list.push_back(Entry('S', code, symbol, news ? 'n' : ' '));
  }
  list.push_back(Entry('V', "CRUDE", "CLF27    5"));
  list.push_back(Entry('W', "EXXON", "XOM"));
  list.push_back(Entry('M', "FMAGX", "FMAGX"));
  list.push_back(Entry('X', "SP500", "SPX"));
  return list;
}

// A current-quotes table for whatever batch is asked, as the service makes
// it: a line per symbol it knows ("XX" it does not), news for IBM and BA.
std::string QuoteTable(const std::string& request) {
  std::vector<std::string> lines = {kHeader};
  std::string news;
  std::istringstream words(request);
  std::string symbol;
  int n = 0;
  while (words >> symbol) {
    ++n;
    if (symbol == "XX") continue;
    lines.push_back(Cols({{1, symbol}, {10, std::to_string(10 * n + symbol.size()) + " 1/2  +1/4"}}));
    if (symbol == "IBM" || symbol == "BA") news += (news.empty() ? "" : ", ") + symbol + " 10:30am";
  }
  if (!news.empty()) lines.push_back("NEWS AVAILABLE ON: " + news);
  std::string page;
  for (const std::string& l : lines) page += l + "\r";
  return page + testing_quotes::kMark;
}

void Script(DatabaseService& service) {
  service.On("", ",DATE", Page({",DATE", "DATE     12/22/26  14:05:11 EST", "ENTER QUERY"}));
  service.Database("//RQT", kEntered);
  service.Database("//FUTURES", kEntered);
  service.Database("//QMA", kEntered);
  service.Database("//TICKVAULT", Page({"TICKVAULT", "TYPE 1 FOR INTRADAY, 2 FOR DETAILS"}));
  service.On("//RQT", "+FMAGX", Page({kHeader, Cols({{1, "FMAGX"}, {11, "452.10  +1.05"}})}));
  service.On("//FUTURES", "1CL,F27,HLSOP", Page({"\x1d" "5A:H9816:L9801:O9800:S9808"}));
  service.On("//FUTURES", "1SPX,00a,HLS", Page({"\x1d" "0C:H500012:L498050:S499925"}));
  service.On("//QMA", "IND 12/22/26",
             Page({"DJ INDUSTRIALS  VOL 00/S",
                   Cols({{1, "12/22/26"}, {10, "  3950.12"}, {20, "  3901.45"}, {30, "  3940"},
                         {41, "18765432"}})}));
  service.On("//TICKVAULT", "2", Page({"SELECT D FOR Daily, W FOR Weekly"}));
  service.On("//TICKVAULT", "D", Page({"ENTER 1,End Date (MM/DD/YY)"}));
  service.On("//TICKVAULT", "1,12/22/26", Page({"Issue:"}));
  service.On("//TICKVAULT", "XOM",
             Page({"Date          Volume       High          Low           Cls/Bid", "--------",
                   Cols({{1, "12/22/26"}, {15, "     123456"}, {30, "    45.125"},
                         {44, "    44.250"}, {58, "    45.000"}}),
                   "Issue:"}));
  for (const char* symbol : {"IBM", "BA"}) {
    service.On("", std::string(".") + symbol + " 01",
               std::string("\x1cQMNEWS\rDATE  TIME  HEADLINE\r12/22 10:30 ") + symbol +
                   " WINS\r      A CONTRACT\r12/21 16:00 OLDER NEWS\r  X\rENTER\r\x1e");
  }
  service.answer = [](const std::string& database, const std::string& request) -> std::string {
    if (database == "//RQT" && !request.empty() && request[0] >= 'A' && request[0] <= 'Z')
      return QuoteTable(request);
    return "";
  };
}

// How a run is stopped.
enum class Stop { kNone, kKill, kDiskFull };

struct Outcome {
  bool killed = false;
  bool lost = false;  // handed back that the list must be run again
  std::string notes;
  int file_ops = 0;
  int64_t bytes = 0;  // what the run's writes added to the disk
};

// The package's files between runs.
using Files = std::map<std::string, std::string>;

std::string OriginalRecord() { return "C12/22/26" + std::to_string(List().size()); }

// The lines of quotes.dat: the date line first, then the rest in order of
// text (a resume writes a stopped run's index lines after the lines it
// adds), and headline.dat whole.
struct Written {
  std::string date;
  std::vector<std::string> lines;
  std::string headlines;
  std::vector<std::string> notes;
};

Written WrittenBy(const Files& files, const std::string& notes) {
  Written w;
  const auto q = files.find("quotes.dat");
  const std::vector<std::string> lines = SortedQuoteLines(q == files.end() ? "" : q->second);
  if (!lines.empty()) {
    w.date = lines.front();
    w.lines.assign(lines.begin() + 1, lines.end());
  }
  const auto h = files.find("headline.dat");
  if (h != files.end()) w.headlines = h->second;
  // Entry by entry as the notes read them: an "x" note runs to its CR.
  for (int32_t p = 1; p + kNoteEntryLength - 1 <= static_cast<int32_t>(notes.size());) {
    const int32_t start = p;
    DecodeNote(notes, p);
    p += kNoteEntryLength;
    w.notes.push_back(notes.substr(static_cast<size_t>(start - 1), static_cast<size_t>(p - start)));
  }
  std::sort(w.notes.begin(), w.notes.end());
  return w;
}

// The lines after a stop that the resume will cut off and ask again: those
// written after the progress that the notes last recorded for the record on
// the disk. Progress recorded after every batch leaves at most one batch's
// lines to ask again.
int LinesToAskAgain(const Files& files) {
  const auto record = files.find("data/lastupdt.dat");
  const auto notes = files.find("data/lastquot.dat");
  const auto quotes = files.find("quotes.dat");
  if (record == files.end() || notes == files.end() || quotes == files.end()) return 0;
  ResumeNotes n;
  ResumeState state;
  std::vector<int32_t> dealt;
  if (!DecodeResumeNotes(notes->second, n) ||
      !Reconcile(n, RecordHash(record->second), state, dealt))
    return 0;
  const std::string& q = quotes->second;
  int lines = 0;
  for (size_t at = static_cast<size_t>(state.quotes_length); at < q.size(); ++at)
    lines += q.compare(at, 2, "\r\n") == 0;
  return lines;
}

// How often the runs record their progress (seconds): after every batch,
// which makes the most points to stop at; at the task's own pace; or only
// when the run ends, so that the quote lines of every batch wait to be
// written together.
class QuoteTaskResumeTest : public ::testing::TestWithParam<double> {
 protected:
  const double pace_ = GetParam();

  Outcome RunTask(Files& files, const std::string& record, const std::vector<std::string>& list,
                  Stop stop = Stop::kNone, int64_t at = 0, int drop_at = 0) {
    FakePlatform fake;
    fake.files = files;
    fake.OpenLine(LineSettings{});
    DatabaseService service;
    Script(service);
    service.drop_at = drop_at;
    service.Attach(fake);
    SharedBlock shared;
    shared.DataPath = "data/";
    shared.AutoRunCount = 1;
    shared.TaskRecord = record;
    shared.IssueList = list;
    qm::Run run(fake, shared);
    run.State<CheckpointPace>().seconds = pace_;
    Outcome out;
    fake.on_file_op = [&](const char*, const std::string&) {
      if (stop == Stop::kKill && out.file_ops == at) throw Killed{};
      ++out.file_ops;
    };
    const int64_t room = stop == Stop::kDiskFull ? at : int64_t{1} << 40;
    fake.disk_free = room;
    fake.partial_writes = true;
    try {
      const TaskResult result = RunQuoteTask(run);
      out.notes = result.notes;
      out.lost = result.notes.find(kListLost) != std::string::npos;
    } catch (const Killed&) {
      out.killed = true;
    }
    out.bytes = room - fake.disk_free;
    files = fake.files;
    return out;
  }

  // The menu program after a run: a continuation record starts the next "X"
  // task; without one, a run that never handed back, or that said its list
  // was lost, is run again whole. Returns false when the list never completes.
  // resumable counts the stops after which a record was there to resume.
  bool PlayMenu(Files& files, Outcome last, std::string& notes, int& resumable) {
    for (int round = 0; round < 6; ++round) {
      const auto it = files.find("data/lastupdt.dat");
      if (it != files.end()) {
        QuoteContinuation c;
        if (!DecodeQuoteContinuation(it->second, c)) {
          ADD_FAILURE() << "lastupdt.dat does not resume: " << it->second.size() << " bytes";
          return false;
        }
        if (last.killed || !last.notes.empty()) ++resumable;
        last = RunTask(files, "X" + c.quote_date + std::to_string(c.entries.size()), c.entries);
      } else if (last.killed || last.lost) {
        last = RunTask(files, OriginalRecord(), List());
      } else {
        notes = last.notes;
        return true;
      }
    }
    return false;
  }

  void SetUp() override {
    Files files;
    unbroken_ = RunTask(files, OriginalRecord(), List());
    ASSERT_FALSE(unbroken_.killed);
    want_ = WrittenBy(files, unbroken_.notes);
    // The run is worth stopping: it priced, fetched news and noted the
    // symbol the service does not know.
    ASSERT_EQ(want_.lines.size(), List().size() - 1);
    ASSERT_NE(want_.headlines.find("BA WINS"), std::string::npos);
    ASSERT_EQ(want_.notes, std::vector<std::string>{"CXX       S"});
  }

  // Plays the menu program on from a stopped run and checks the result;
  // false (with a failure added) when it differs from the unbroken run.
  bool EndsAsUnbroken(Files files, const Outcome& stopped, const std::string& what,
                      int& resumable) {
    std::string notes;
    if (!PlayMenu(files, stopped, notes, resumable)) {
      ADD_FAILURE() << what << ": the list never completed";
      return false;
    }
    Written got = WrittenBy(files, notes);
    // Headlines that a full disk kept out of headline.dat are named with the
    // disk's note; the file then holds the other issues' whole.
    std::string headlines = want_.headlines;
    int excused = 0;
    for (auto it = got.notes.begin(); it != got.notes.end();) {
      // The note that names the file goes with the disk's.
      if ((*it)[10] == 'x' && it->find("xcannot write headline.dat: disk full") == 10) {
        it = got.notes.erase(it);
        continue;
      }
      if ((*it)[10] != '!') {
        ++it;
        continue;
      }
      const std::string symbol = it->substr(1, it->find(' ') - 1);  // the code is "C" + symbol
      const size_t at = headlines.find("\r\n" + symbol + " 10:30am\r\n");
      if (at != std::string::npos) {
        const size_t next = headlines.find(" 10:30am\r\n", at + symbol.size() + 12);
        const size_t end = next == std::string::npos ? headlines.size()
                                                      : headlines.rfind("\r\n", next) + 2;
        headlines.erase(at + 2, end - at - 2);
      }
      it = got.notes.erase(it);
      ++excused;
    }
    // Not even the date line could be written.
    if (excused > 0 && got.headlines.empty()) headlines.clear();
    EXPECT_EQ(got.date, want_.date) << what;
    EXPECT_EQ(got.lines, want_.lines) << what;
    EXPECT_EQ(got.headlines, headlines) << what;
    EXPECT_EQ(got.notes, want_.notes) << what;
    EXPECT_EQ(files.count("data/lastupdt.dat"), 0u) << what;
    return got.date == want_.date && got.lines == want_.lines && got.headlines == headlines &&
           got.notes == want_.notes;
  }

  // A run 1 that the service breaks off (the carrier drops at request 12),
  // whose resume the sweeps below stop.
  Files Broken(Outcome& stopped) {
    Files files;
    stopped = RunTask(files, OriginalRecord(), List(), Stop::kNone, 0, 12);
    EXPECT_FALSE(stopped.notes.empty());
    return files;
  }
  std::vector<std::string> ResumeList(const Files& files) {
    QuoteContinuation c;
    EXPECT_TRUE(DecodeQuoteContinuation(files.at("data/lastupdt.dat"), c));
    return c.entries;
  }

  // What the menu program may read at once after a run that ended: whole
  // lines of the unbroken run's, the date line first.
  void ExpectWholeLines(const Files& files, const std::string& what) {
    const auto q = files.find("quotes.dat");
    if (q == files.end() || q->second.empty()) return;
    EXPECT_EQ(q->second.substr(q->second.size() - std::min<size_t>(2, q->second.size())), "\r\n")
        << what;
    const Written got = WrittenBy(files, "");
    EXPECT_EQ(got.date, want_.date) << what;
    for (const std::string& line : got.lines)
      EXPECT_TRUE(std::binary_search(want_.lines.begin(), want_.lines.end(), line))
          << what << ": " << line;
  }

  void Report(const char* name, int points, int resumable, int identical) {
    RecordProperty(name, points);
    std::printf("%s: %d points, %d left a record to resume, %d ended with the unbroken run's "
                "quotes, headlines and notes\n",
                name, points, resumable, identical);
  }

  Outcome unbroken_;
  Written want_;
};

TEST_P(QuoteTaskResumeTest, AKillBeforeAnyFileOperationOfTheRunResumesToTheSameLines) {
  int identical = 0, resumable = 0;
  for (int k = 0; k < unbroken_.file_ops; ++k) {
    Files files;
    const Outcome stopped = RunTask(files, OriginalRecord(), List(), Stop::kKill, k);
    ASSERT_TRUE(stopped.killed) << k;
    if (pace_ == 0) {
      EXPECT_LE(LinesToAskAgain(files), kQuoteBatchEntries) << "kill at " << k;
    }
    identical += EndsAsUnbroken(files, stopped, "kill before file operation " + std::to_string(k),
                                resumable);
  }
  Report("run killed", unbroken_.file_ops, resumable, identical);
  EXPECT_EQ(identical, unbroken_.file_ops);
}

TEST_P(QuoteTaskResumeTest, AKillBeforeAnyFileOperationOfTheResumeResumesToTheSameLines) {
  Outcome broken;
  const Files after_break = Broken(broken);
  const std::vector<std::string> rest = ResumeList(after_break);
  const std::string record = "X12/22/26" + std::to_string(rest.size());
  Files probe = after_break;
  const int ops = RunTask(probe, record, rest).file_ops;
  int identical = 0, resumable = 0;
  for (int k = 0; k < ops; ++k) {
    Files files = after_break;
    const Outcome stopped = RunTask(files, record, rest, Stop::kKill, k);
    ASSERT_TRUE(stopped.killed) << k;
    EXPECT_LE(LinesToAskAgain(files), kQuoteBatchEntries) << "kill at " << k;
    identical += EndsAsUnbroken(files, stopped,
                                "resume killed before file operation " + std::to_string(k), resumable);
  }
  Report("resume killed", ops, resumable, identical);
  EXPECT_EQ(identical, ops);
}

TEST_P(QuoteTaskResumeTest, ADiskFullAtAnyByteOfTheRunResumesToTheSameLines) {
  int identical = 0, resumable = 0;
  const int64_t bytes = unbroken_.bytes;
  for (int64_t b = 0; b <= bytes; ++b) {
    Files files;
    const Outcome stopped = RunTask(files, OriginalRecord(), List(), Stop::kDiskFull, b);
    ExpectWholeLines(files, "disk full at byte " + std::to_string(b));
    // The space is freed before the menu program goes on.
    identical += EndsAsUnbroken(files, stopped, "disk full at byte " + std::to_string(b),
                                resumable);
  }
  Report("disk full in the run", static_cast<int>(bytes + 1), resumable, identical);
  EXPECT_EQ(identical, bytes + 1);
}

TEST_P(QuoteTaskResumeTest, ADiskFullAtAnyByteOfTheResumeResumesToTheSameLines) {
  Outcome broken;
  const Files after_break = Broken(broken);
  const std::vector<std::string> rest = ResumeList(after_break);
  const std::string record = "X12/22/26" + std::to_string(rest.size());
  Files probe = after_break;
  const int64_t bytes = RunTask(probe, record, rest).bytes;
  int identical = 0, resumable = 0;
  for (int64_t b = 0; b <= bytes; ++b) {
    Files files = after_break;
    const Outcome stopped = RunTask(files, record, rest, Stop::kDiskFull, b);
    ExpectWholeLines(files, "resume's disk full at byte " + std::to_string(b));
    identical += EndsAsUnbroken(files, stopped, "resume's disk full at byte " + std::to_string(b),
                                resumable);
  }
  Report("disk full in the resume", static_cast<int>(bytes + 1), resumable, identical);
  EXPECT_EQ(identical, bytes + 1);
}

TEST_P(QuoteTaskResumeTest, AKilledWriteNeverLeavesAnEmptyOrCutRecord) {
  // Whatever the moment of the kill, lastupdt.dat is a whole record (or not
  // there at all): it is written beside itself and renamed.
  for (int k = 0; k < unbroken_.file_ops; ++k) {
    Files files;
    RunTask(files, OriginalRecord(), List(), Stop::kKill, k);
    const auto it = files.find("data/lastupdt.dat");
    if (it == files.end()) continue;
    QuoteContinuation c;
    EXPECT_TRUE(DecodeQuoteContinuation(it->second, c)) << "kill at " << k << ": "
                                                         << it->second.size() << " bytes";
    EXPECT_FALSE(it->second.empty()) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Paces, QuoteTaskResumeTest, ::testing::Values(0.0, 1.0, 1e9),
                         [](const ::testing::TestParamInfo<double>& info) {
                           if (info.param == 0) return std::string("EveryBatch");
                           return std::string(info.param == 1 ? "OwnPace" : "AtTheEnd");
                         });

}  // namespace
}  // namespace qm
