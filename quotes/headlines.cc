#include "quotes/headlines.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "line/wait.h"
#include "notes/note_texts.h"
#include "platform/files.h"
#include "line/reply_text.h"
#include "quotes/request_exchange.h"

namespace qm {

namespace {

constexpr int16_t kNewsLineLimit = 40;
constexpr std::string_view kHeadlineMark = "\x1c";  // code 28
constexpr int32_t kStampBeforeSlash = 2;
constexpr int32_t kStampLength = 5;

// headline.dat while the pass writes it: after a first failure nothing more
// is tried.
struct HeadlineFile {
  bool created = false;
  int16_t failure = 0;  // platform code of the first failure
  int64_t whole = 0;    // bytes that hold whole issues' headlines
};

void HeadlineStep(Run& run, QuoteTask& task, HeadlineFile& file, const std::function<void()>& step) {
  if (file.failure != 0) return;
  RunTaskStep(run, task, file.failure, step);
}

void WriteHeadlineLine(Run& run, QuoteTask& task, HeadlineFile& file, std::string_view text) {
  HeadlineStep(run, task, file, [&] { WriteLine(run.p, kChannelFile, text); });
}

// The note for headlines that could not be written, by platform code.
char DiskNote(int16_t code) {
  if (code == kErrDiskFull) return kNoteDiskFull;
  if (code == kErrWriteProtected || code == kErrPermission) return kNoteWriteProtected;
  return kNoteMediaError;
}

// Whether the stamp occurs in the reply from a position that only moves
// forward; remembers the occurrence it found so that a long copy stays
// linear.
class StampSearch {
 public:
  StampSearch(const std::string& reply, const std::string& stamp) : reply_(reply), stamp_(stamp) {}
  bool From(int32_t q) {
    if (!searched_ || (found_ != 0 && found_ < q)) {
      found_ = Find(reply_, stamp_, q);
      searched_ = true;
    }
    return found_ != 0;
  }

 private:
  const std::string& reply_;
  const std::string& stamp_;
  bool searched_ = false;
  int32_t found_ = 0;
};

// Copies the headline lines after q (a CR, with e the CR that ends the first
// line) two at a time while the stamp of the latest day still follows.
void CopyHeadlines(Run& run, QuoteTask& task, HeadlineFile& file, const std::string& stamp,
                   int32_t q, int32_t e) {
  const std::string& reply = task.reply;
  StampSearch stamp_search(reply, stamp);
  for (;;) {
    WriteHeadlineLine(run, task, file, Mid(reply, q + 1, e - q - 1));
    q = e;
    e = NextCr(reply, q);
    if (e == 0) return;
    WriteHeadlineLine(run, task, file, Mid(reply, q + 1, e - q - 1));
    q = e;
    e = NextCr(reply, q);
    if (e == 0 || !stamp_search.From(q)) return;
  }
}

// Copies one issue's headlines from task.reply: the heading from the news
// list entry at n, then the latest day's lines. False, with nothing written,
// when the reply holds no headline page: no code-28 mark, or not the lines
// after it that a headline needs.
bool CopyIssueHeadlines(Run& run, QuoteTask& task, HeadlineFile& file, std::string& stamp,
                        int32_t n) {
  const std::string& reply = task.reply;
  int32_t q = Find(reply, kHeadlineMark);
  if (q == 0) return false;
  q = NextCr(reply, q);
  if (q != 0) q = NextCr(reply, q);
  if (q == 0) return false;
  const int32_t e = NextCr(reply, q);
  if (e == 0) return false;
  if (const int32_t slash = Find(reply, "/", q); slash != 0)
    stamp = std::string(Mid(reply, slash - kStampBeforeSlash, kStampLength));

  int32_t m = Find(task.news_list, "m", n);
  if (m == 0) m = static_cast<int32_t>(task.news_list.size());
  WriteHeadlineLine(run, task, file, TrimTrailing(Mid(task.news_list, n + 1, m - n)));
  CopyHeadlines(run, task, file, stamp, q, e);
  return true;
}

}  // namespace

int16_t FetchHeadlines(Run& run, QuoteTask& task) {
  // Earlier runs' issues first: they came before this task's in the list.
  // The task's own issues that an earlier run dealt with are among those.
  std::vector<std::string> entries = task.earlier_news;
  const size_t own = static_cast<size_t>(
      std::clamp<int32_t>(task.issue_count, 0, static_cast<int32_t>(run.shared.IssueList.size())));
  for (size_t k = 0; k < own; ++k)
    if (k >= task.issues.size() || task.issues[k] != IssueState::kEarlier)
      entries.push_back(run.shared.IssueList[k]);

  HeadlineFile file;
  std::string stamp;
  // Set when the pass ends on a failed wait: every issue still wanting
  // headlines is then owed, and nothing more is asked. Esc stops the run
  // before the pass: nothing is asked after it, and the headlines are owed.
  int16_t owed = task.carrier_lost ? kReplyCarrierLost
                                   : (task.run_status == kRunEsc ? kReplyEsc : 0);
  // Set when headline.dat failed: the rest are noted with the disk's note.
  char lost = 0;
  for (const std::string& bytes : entries) {
    if (owed != 0) break;
    const IssueEntry entry = DecodeIssueEntry(bytes);
    if (entry.news != kNewsWanted) continue;
    const std::string symbol(TrimTrailing(std::string_view(entry.symbol).substr(0, 5)));
    const int32_t n = Find(task.news_list, " " + symbol + " ");
    if (lost != 0) {
      if (n != 0) task.notes += NoteEntry(entry.code, lost);
      continue;
    }
    if (task.database == Database::kTickvault) {
      // TICKVAULT takes no headline request. Esc or a lost carrier ends the
      // pass here too: the user asked to stop, or no headline could come.
      if (!MakeRequest(run, task, "//QMNEWS", kNewsLineLimit, RequestForm::kNewsEntry)) {
        owed = task.wait_status;
        continue;
      }
      task.database = Database::kNews;
    }
    if (n == 0) continue;
    if (!MakeRequest(run, task, "." + symbol + " 01", kNewsLineLimit, RequestForm::kHeadline)) {
      owed = task.wait_status;
      continue;
    }
    if (!file.created) {
      HeadlineStep(run, task, file,
                   [&] { OpenFile(run.p, kChannelFile, kHeadlineFile, FileMode::kOutput); });
      file.created = file.failure == 0;
      WriteHeadlineLine(run, task, file, task.date_line);
    }
    if (!CopyIssueHeadlines(run, task, file, stamp, n)) {
      // The news list named the issue, but the reply was no headline page.
      task.notes += NoteEntry(entry.code, kNoteCommunications);
      continue;
    }
    if (file.failure != 0) {
      // What could not be written is as lost as what never came; the part
      // of it that was goes too, so that the file holds whole issues only.
      lost = DiskNote(file.failure);
      task.notes += NoteEntry(entry.code, lost);
      // Once, naming the file and why it could not be written.
      if (const std::string why = FileFailureText(run.p, task.file_detail); !why.empty())
        task.notes += TextNote(entry.code, why);
      if (file.created)
        RunStep(run.p.errors, task.handler, [&] { CutFile(run.p, kChannelFile, file.whole); });
    } else if (file.created) {
      file.whole = run.p.channels[kChannelFile].position;
    }
  }
  if (file.created) {
    // Synced before the task deletes the record that would ask them again.
    HeadlineStep(run, task, file, [&] { SyncFile(run.p, kChannelFile); });
    RunStep(run.p.errors, task.handler, [&] { CloseFile(run.p, kChannelFile); });
  }
  return owed;
}

}  // namespace qm
