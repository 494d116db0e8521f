/*
 * Runs the program once against a host on the virtual clock and checks what it left behind.
 * PackageBlock and PackageDisk make the start state, a Write function puts a task into the shared
 * block, and RunQmlink copies the disk into a new fake, drives the run and copies the files back.
 * Disk and block belong to the caller, so the resume functions can turn one run's record into the
 * next run's task. The notes readers and Unaccounted then hold the files and notes against the
 * issue list.
 */
#include "tests/harness/package_run.h"

#include <algorithm>
#include <stdexcept>

#include "driver/run_driver.h"
#include "run/issue_entry.h"
#include "hub/package.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "quotes/continuation.h"
#include "run/last_update.h"
#include "run/run.h"

namespace qm::harness {

namespace {

constexpr const char* kIssueFile = "issues.dat";
constexpr size_t kKeyWidth = 10;
constexpr size_t kSecondKeyAt = 42;  // column 43 of a notes line

// The fake platform, watching the retrieval notes screen: every row it
// shows while it waits for a key is kept.
class WatchedPlatform : public FakePlatform {
 public:
  std::string ReadKey() override {
    // The rows are read before the base class takes the key, while the screen still stands as the
    // program left it. The set keeps a repeated row once and loses the order of the rows.
    if (Row(1).find("Retrieval Notes") != std::string::npos)
      for (int row = 2; row <= kScreenRows; ++row) notes_rows.insert(Row(row));
    return FakePlatform::ReadKey();
  }
  std::set<std::string> notes_rows;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The entries of one notes line: a key in columns 1-10 and its note from
// column 12, and another from column 43 when the line reaches it.
void NotesOfLine(const std::string& line, std::multimap<std::string, std::string>& out) {
  const std::string first = line.substr(0, std::min(line.size(), kSecondKeyAt));
  // At least 11 characters are needed, so that the note's start at index 11 lies within the text
  // or at its end; a shorter line gives no entry. The cut at index 42 keeps the second key out of
  // the first note.
  if (first.size() > kKeyWidth)
    out.emplace(Trimmed(first.substr(0, kKeyWidth)), Trimmed(first.substr(kKeyWidth + 1)));
  // The second key takes indexes 42 to 51 and its note starts at 54, leaving two places between
  // them where the first pair has one.
  if (line.size() > kSecondKeyAt + kKeyWidth)
    out.emplace(Trimmed(line.substr(kSecondKeyAt, kKeyWidth)),
                Trimmed(line.substr(kSecondKeyAt + kKeyWidth + 2)));
}

}  // namespace

SharedBlock PackageBlock() {
  SharedBlock b;
  b.DataPath = "data/";
  b.HistoryPath = "history/";
  // PackageDisk stores the records under this same name, and RunQmlink opens the file by it.
  b.IssueFile = kIssueFile;
  b.BackColor = 1;
  b.Password = "DEMO123456";
  b.Phone1 = "25550102";
  b.Phone2 = "15550101";
  b.BaudCode = "2";
  b.ComPort = "1";
  b.DialPrefix = "ATDT";
  b.ConnectText = "CONNECT";
  b.HangUpCommand = "+++,ATH0[13]";
  b.ResetCommand = "ATZ[13],ATE1V1[13]";
  return b;
}

Disk PackageDisk() {
  Disk disk;
  std::string issues;
  // The records are joined with nothing between them, because RunQmlink opens the file for random
  // access by kIssueRecordLength.
  for (const hub::SampleIssue& issue : hub::SampleIssues(DateToDay(kQuoteDate))) issues += hub::IssueRecordFor(issue);
  disk[kIssueFile] = issues;
  return disk;
}

std::vector<std::string> PackageIssues(const Disk& disk) {
  return hub::QuoteListFor(disk.at(kIssueFile));
}

void WriteQuoteTask(SharedBlock& shared, char letter, const std::string& date,
                    const std::vector<std::string>& entries, bool automated) {
  hub::Task task;
  task.letter = std::string(1, letter);
  task.date = date;
  shared.IssueList = entries;
  shared.TaskRecord = hub::TaskRecordFor(task, entries.size());
  shared.AutoRunCount = automated ? 1 : 0;
  // The block outlasts a run, so a mark left by an earlier one would otherwise go into this task.
  shared.AbortMark.clear();
}

bool WriteResumeTask(const Disk& disk, SharedBlock& shared, bool automated) {
  auto it = disk.find(LastUpdatePath(shared));
  QuoteContinuation rest;
  // The block is changed only once the record is decoded. The date is the record's own, so a
  // resumed task keeps the day it was first asked for.
  if (it == disk.end() || !DecodeQuoteContinuation(it->second, rest)) return false;
  WriteQuoteTask(shared, kQuoteContinuationLetter, rest.quote_date, rest.entries, automated);
  return true;
}

void WriteHistoryTask(SharedBlock& shared, const std::string& record, bool automated) {
  // The block may still hold the entries of an earlier quote task; a history task carries its own
  // in the record.
  shared.IssueList.clear();
  shared.TaskRecord = record;
  shared.AutoRunCount = automated ? 1 : 0;
  shared.AbortMark.clear();
}

bool WriteHistoryResumeTask(const Disk& disk, SharedBlock& shared, bool automated) {
  auto it = disk.find(LastUpdatePath(shared));
  // The test for an empty record guards the read of its first character. An accepted record is
  // passed on whole, without decoding.
  if (it == disk.end() || it->second.empty() || (it->second[0] != 'N' && it->second[0] != 's'))
    return false;
  WriteHistoryTask(shared, it->second, automated);
  return true;
}

// Every way of running qmlink once, in one.
RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare, const LineCuts& cuts,
                     Hostility hostility, uint32_t seed, double progress_seconds);

RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare, Hostility hostility,
                     uint32_t seed, double progress_seconds) {
  // A default LineCuts has chunk -1 and seed 0, which choose no cut.
  return RunQmlink(disk, shared, host_args, prepare, LineCuts{}, hostility, seed, progress_seconds);
}

RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare, const LineCuts& cuts) {
  return RunQmlink(disk, shared, host_args, prepare, cuts, Hostility::kNone, 0, -1);
}

RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare, const LineCuts& cuts,
                     Hostility hostility, uint32_t seed, double progress_seconds) {
  std::vector<std::string> args = host_args;
  bool today_given = false;
  // rfind at position 0 tests the beginning only, so "--today" counts as given with or without a
  // value attached. The default date goes in only otherwise, which lets a caller run another day
  // such as kNewsDay.
  for (const std::string& a : args) today_given = today_given || a.rfind("--today", 0) == 0;
  if (!today_given) args.insert(args.end(), {"--today", kHostToday});
  args.insert(args.end(), {"--connect-delay", "0.5"});
  std::string error;
  // Declared before fake and so destroyed after it, as PlugIn requires the host to outlive the
  // fake's use of it.
  std::unique_ptr<HostLine> host = MakeHost(args, error);
  if (!host) throw std::runtime_error("host options refused: " + error);
  if (hostility != Hostility::kNone) MakeHostile(*host, hostility, seed);
  host->cuts = cuts;

  WatchedPlatform fake;
  fake.files = disk;
  fake.synced = disk;  // what earlier runs left is on the disk
  fake.keys_end_when_used_up = true;
  // A whole run with its redials fits in a virtual day; longer is a hang.
  fake.time_limit = 86400;
  PlugIn(fake, *host);
  // Called after the settings above, so it can change them, and before the run is made.
  if (prepare) prepare(fake);

  RunOutcome outcome;
  Run run(fake, shared);
  if (progress_seconds >= 0) run.State<CheckpointPace>().seconds = progress_seconds;
  try {
    OpenFile(fake, kChannelIssues, shared.IssueFile, FileMode::kRandom,
             static_cast<int32_t>(kIssueRecordLength));
    RunDriver(run);
    // Both questions come before CloseAllFiles, which would hide a channel the run left open.
    outcome.line_left_open = fake.LineIsOpen();
    outcome.file_left_open = IsOpen(fake, kChannelFile);
  } catch (...) {
    // A run that throws may already have changed files: the caller gets them as they stood at that
    // moment, but no outcome.
    disk = fake.files;
    throw;
  }
  // The files are copied back after the close, so that the copy holds anything closing writes.
  CloseAllFiles(fake);
  disk = fake.files;
  outcome.seconds = fake.elapsed;
  for (int row = 1; row <= kScreenRows; ++row) outcome.screen += fake.Row(row) + "\n";
  outcome.host_notes = host->notes;
  outcome.notes_rows = fake.notes_rows;
  outcome.sends = fake.sends;
  outcome.keys_taken = fake.keys_taken;
  outcome.told = fake.told;
  outcome.outputs = host->outputs;
  return outcome;
}

std::multimap<std::string, std::string> LoggedNotes(const std::string& log) {
  std::multimap<std::string, std::string> notes;
  bool in_block = false;
  for (const std::string& line : TextLines(log)) {
    // The heading and end lines only switch the state. Several blocks in one log add to the same
    // map, and a key noted twice keeps both notes.
    if (line.rfind("Retrieval notes....", 0) == 0) {
      in_block = true;
    } else if (line.rfind("Retrieval complete.", 0) == 0 || line.rfind("qmlink", 0) == 0) {
      in_block = false;
    } else if (in_block) {
      NotesOfLine(line, notes);
    }
  }
  return notes;
}

std::multimap<std::string, std::string> ShownNotes(const std::set<std::string>& rows) {
  std::multimap<std::string, std::string> notes;
  // Every row long enough gives an entry, whether it is a note or not, so the map is meant for
  // looking up known codes.
  for (const std::string& row : rows) NotesOfLine(row, notes);
  return notes;
}

std::vector<std::string> Unaccounted(const Disk& disk, const SharedBlock& shared,
                                     const std::vector<std::string>& list,
                                     const std::multimap<std::string, std::string>& noted) {
  std::vector<std::string> lines, headlines;
  if (auto it = disk.find("quotes.dat"); it != disk.end()) lines = TextLines(it->second);
  if (auto it = disk.find("headline.dat"); it != disk.end()) headlines = TextLines(it->second);
  QuoteContinuation rest;
  const auto record = disk.find(LastUpdatePath(shared));
  const bool continued = record != disk.end() && DecodeQuoteContinuation(record->second, rest);
  // Gives the first text that begins with head, as a pointer into the vector, or null.
  auto starts = [](const std::vector<std::string>& texts, const std::string& head) {
    for (const std::string& t : texts)
      if (t.rfind(head, 0) == 0) return &t;
    // The cast gives both returns the same type, which the lambda's deduced return type needs.
    return static_cast<const std::string*>(nullptr);
  };
  std::vector<std::string> missing;
  for (const std::string& bytes : list) {
    const IssueEntry e = DecodeIssueEntry(bytes);
    const std::string code = Trimmed(e.code);
    // The code is compared without its trailing blanks, as the notes maps hold their keys.
    const bool named = noted.count(code) > 0;
    // A stock without a symbol is asked under its code.
    std::string symbol = Trimmed(e.symbol.substr(0, 9));
    if (symbol.empty() && e.type == 'S') symbol = Trimmed(e.code.substr(0, 5));
    std::string head = std::string(1, e.type) + e.code;
    const std::string* line = starts(lines, head);
    // The symbol is padded to nine characters so that a longer one with the same beginning does
    // not match: XOM is sought as "WXOM" and six blanks.
    if (line == nullptr && e.type == 'W') line = starts(lines, "W" + (symbol + "         ").substr(0, 9));
    // The record holds the entry as the task filled it in: the same type and code.
    const bool pending = continued && std::any_of(rest.entries.begin(), rest.entries.end(),
                                                  [&](const std::string& r) {
                                                    // Only the first nine bytes, the type letter and
                                                    // eight of code, are compared; the rest may have
                                                    // been filled in since.
                                                    return r.compare(0, 9, bytes, 0, 9) == 0;
                                                  });
    if (line == nullptr && !pending && !named) missing.push_back(code + ": not priced, pending or noted");
    // The news mark stands right after the type letter and the code.
    if (line != nullptr && line->size() > 9 && (*line)[9] == kNewsWanted && e.news == kNewsWanted &&
        starts(headlines, symbol.substr(0, 5) + " ") == nullptr && !named && !continued)
      missing.push_back(code + ": headlines neither in headline.dat, owed nor noted");
  }
  return missing;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    // "a", CR LF, "b" gives "a" and "b<cut>". A text that ends in CR LF gets no empty line after
    // it, and an empty text gives no lines.
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<cut>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace qm::harness
