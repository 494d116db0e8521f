#include "quotes/continuation.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "platform/files.h"
#include "quotes/quotes_file.h"
#include "run/last_update.h"

namespace qm {

namespace {

// The first line of lastquot.dat, so that no other file (nor the notes of an
// older program) is taken for it.
constexpr std::string_view kNotesHeader = "qmlink resume notes 2\n";
// Each progress entry: this mark, the length of its body, the body, and the
// body's RecordHash, so that an entry cut short or never written is known.
constexpr char kProgressMark = '@';

// A 64-bit value needs at most 20 digits in base 10 and 16 in base 16, the bases used here, so the
// buffer cannot run out; base 2 would need 64.
void PutNumber(std::string& out, uint64_t value, int base) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, base);
  out.append(buf, end);
  out += '\n';
}

// A hash in 16 hex digits: every entry of the same work is as long.
void PutHash(std::string& out, uint64_t hash) {
  char buf[17];
  for (int k = 15; k >= 0; --k) {
    buf[k] = "0123456789abcdef"[hash & 15];
    hash >>= 4;
  }
  out.append(buf, 16);
  out += '\n';
}

// The length goes first, so the text itself may hold line ends: IBM is written as 3, a line end,
// IBM, a line end.
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, text.size(), 10);
  out += text;
  out += '\n';
}

void PutTexts(std::string& out, const std::vector<std::string>& texts) {
  PutNumber(out, texts.size(), 10);
  for (const std::string& t : texts) PutText(out, t);
}

// Reads what the Put routines wrote, from a position that only moves on.
class NotesReader {
 public:
  explicit NotesReader(std::string_view bytes, size_t pos = 0) : bytes_(bytes), pos_(pos) {}
  bool Literal(std::string_view text) {
    if (bytes_.substr(pos_, text.size()) != text) return false;
    pos_ += text.size();
    return true;
  }
  bool Number(uint64_t& value, int base) {
    const size_t end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos || end == pos_) return false;
    const auto [ptr, ec] = std::from_chars(bytes_.data() + pos_, bytes_.data() + end, value, base);
    if (ec != std::errc() || ptr != bytes_.data() + end) return false;
    pos_ = end + 1;
    return true;
  }
  bool Text(std::string& text) {
    uint64_t size = 0;
    if (!Number(size, 10) || size >= bytes_.size() - pos_ || bytes_[pos_ + size] != '\n')
      return false;
    text = std::string(bytes_.substr(pos_, size));
    pos_ += size + 1;
    return true;
  }
  // A count of what follows, each at least min_bytes long: more than the
  // rest could hold is no count.
  bool Count(uint64_t& count, size_t min_bytes) {
    return Number(count, 10) && count <= (bytes_.size() - pos_) / min_bytes;
  }
  bool Texts(std::vector<std::string>& texts, size_t exact_size) {
    uint64_t count = 0;
    if (!Count(count, 2)) return false;
    for (uint64_t k = 0; k < count; ++k) {
      std::string t;
      if (!Text(t) || (exact_size != 0 && t.size() != exact_size)) return false;
      texts.push_back(std::move(t));
    }
    return true;
  }
  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

bool GetLength(NotesReader& r, int64_t& length) {
  uint64_t value = 0;
  if (!r.Number(value, 10) || value > static_cast<uint64_t>(INT64_MAX)) return false;
  length = static_cast<int64_t>(value);
  return true;
}

std::string ProgressBody(const Progress& p) {
  std::string body;
  PutNumber(body, static_cast<uint64_t>(p.quotes_length), 10);
  PutHash(body, p.handed_over);
  PutText(body, p.date_line);
  PutText(body, p.notes);
  PutText(body, p.news_list);
  PutTexts(body, p.news_entries);
  PutNumber(body, p.dealt.size(), 10);
  for (int32_t at : p.dealt) PutNumber(body, static_cast<uint64_t>(at), 10);
  return body;
}

bool GetProgressBody(std::string_view body, Progress& p) {
  NotesReader r(body);
  uint64_t count = 0;
  if (!GetLength(r, p.quotes_length) || !r.Number(p.handed_over, 16) || !r.Text(p.date_line) ||
      !r.Text(p.notes) || !r.Text(p.news_list) || !r.Texts(p.news_entries, kIssueEntryLength) ||
      !r.Count(count, 2))
    return false;
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t at = 0;
    if (!r.Number(at, 10) || at < 1 || at > INT32_MAX) return false;
    p.dealt.push_back(static_cast<int32_t>(at));
  }
  return r.AtEnd();
}

// Positions start at 1; 0 must not be passed. A position beyond the end of task.issues counts as
// pending, so a task whose states are not filled in yet lists every issue.
bool Pending(const QuoteTask& task, int32_t p) {
  return static_cast<size_t>(p) > task.issues.size() ||
         task.issues[static_cast<size_t>(p - 1)] == IssueState::kPending;
}

// The task's state as a base takes it over.
ResumeState BaseFor(const QuoteTask& task, uint64_t record_hash) {
  ResumeState state;
  state.record_hash = record_hash;
  state.quotes_length = task.quotes_length;
  state.date_line = task.date_line;
  state.notes = task.notes;
  state.news_list = task.news_list;
  state.news_entries = task.earlier_news;
  return state;
}

// The notes now hold everything the task has: the next entry records only
// what comes after this.
void MarkRecorded(const Run& run, QuoteTask& task) {
  task.dealt_since.clear();
  task.notes_recorded = task.notes.size();
  task.news_recorded = task.news_list.size();
  task.quotes_recorded = task.quotes_length;
  task.progress_at = run.p.Clock();
}

// Replaces lastquot.dat with a base for record_hash; the entries start
// afresh after it.
bool WriteBase(Run& run, QuoteTask& task, uint64_t record_hash) {
  const std::string bytes = EncodeResumeBase(BaseFor(task, record_hash));
  int16_t code = 0;
  if (!RunTaskStep(run, task, code, [&] { ReplaceFile(run.p, ResumeNotesPath(run.shared), bytes); })) {
    task.commit_error = code;
    task.notes_record = 0;
    return false;
  }
  task.notes_record = record_hash;
  task.notes_length = static_cast<int64_t>(bytes.size());
  MarkRecorded(run, task);
  return true;
}

// Appends bytes to lastquot.dat at task.notes_length, synced when asked. A
// write that fails is cut back, so that the next entry still follows a
// whole one.
bool AppendNotes(Run& run, QuoteTask& task, std::string_view bytes, bool sync) {
  Platform& p = run.p;
  int handle = -1;
  int16_t code = 0;
  const bool written = RunTaskStep(run, task, code, [&] {
    handle = p.FileOpen(ResumeNotesPath(run.shared), FileAccess::kUpdate);
    p.FileWriteAt(handle, task.notes_length, bytes);
    if (sync) p.FileSync(handle);
  });
  if (!written && handle >= 0)
    RunStep(p.errors, task.handler, [&] { p.FileTruncate(handle, task.notes_length); });
  if (handle >= 0) RunStep(p.errors, task.handler, [&] { p.FileClose(handle); });
  if (!written) {
    task.commit_error = code;
    return false;
  }
  task.notes_length += static_cast<int64_t>(bytes.size());
  return true;
}

// The progress since the last entry.
Progress ProgressOf(const Run& run, const QuoteTask& task) {
  Progress p;
  p.quotes_length = task.quotes_length;
  p.date_line = task.date_line;
  p.notes = task.notes.substr(std::min(task.notes_recorded, task.notes.size()));
  p.news_list = task.news_list.substr(std::min(task.news_recorded, task.news_list.size()));
  p.dealt = task.dealt_since;
  for (int32_t at : task.dealt_since) {
    if (static_cast<size_t>(at) > run.shared.IssueList.size() ||
        task.issues[static_cast<size_t>(at - 1)] != IssueState::kWritten)
      continue;
    const std::string& entry = run.shared.IssueList[static_cast<size_t>(at - 1)];
    if (NewsFlagOf(entry) == kNewsWanted) p.news_entries.push_back(entry);
  }
  return p;
}

bool AppendProgress(Run& run, QuoteTask& task, Progress progress, bool sync) {
  int16_t code = 0;
  // The entry must not claim lines that a power loss could still take back.
  if (IsOpen(run.p, kChannelFile) &&
      !RunTaskStep(run, task, code, [&] { SyncFile(run.p, kChannelFile); })) {
    task.commit_error = code;
    return false;
  }
  if (!AppendNotes(run, task, EncodeProgress(progress), sync)) return false;
  MarkRecorded(run, task);
  return true;
}

// The test for the file comes first so that a missing one never reaches the task's error handler.
void RemoveIfThere(Run& run, QuoteTask& task, const std::string& path) {
  if (!run.p.FileExists(path)) return;
  RunStep(run.p.errors, task.handler, [&] { DeleteFile(run.p, path); });
}

}  // namespace

std::string ResumeNotesPath(const SharedBlock& shared) {
  return shared.DataPath + std::string(kResumeNotesName);
}

std::string EncodeResumeBase(const ResumeState& base) {
  std::string out(kNotesHeader);
  PutHash(out, base.record_hash);
  PutNumber(out, static_cast<uint64_t>(base.quotes_length), 10);
  PutText(out, base.date_line);
  PutText(out, base.notes);
  PutText(out, base.news_list);
  PutTexts(out, base.news_entries);
  return out;
}

std::string EncodeProgress(const Progress& progress) {
  const std::string body = ProgressBody(progress);
  std::string out(1, kProgressMark);
  PutNumber(out, body.size(), 10);
  out += body;
  PutHash(out, RecordHash(body));
  return out;
}

bool DecodeResumeNotes(std::string_view bytes, ResumeNotes& out) {
  NotesReader r(bytes);
  ResumeNotes notes;
  ResumeState& b = notes.base;
  if (!r.Literal(kNotesHeader) || !r.Number(b.record_hash, 16) || !GetLength(r, b.quotes_length) ||
      !r.Text(b.date_line) || !r.Text(b.notes) || !r.Text(b.news_list) ||
      !r.Texts(b.news_entries, kIssueEntryLength))
    return false;
  notes.whole_length = r.pos();
  for (;;) {
    uint64_t size = 0, hash = 0;
    NotesReader entry(bytes, notes.whole_length);
    if (!entry.Literal(std::string_view(&kProgressMark, 1)) || !entry.Count(size, 1)) break;
    const std::string_view body = bytes.substr(entry.pos(), static_cast<size_t>(size));
    NotesReader tail(bytes, entry.pos() + body.size());
    Progress p;
    if (!tail.Number(hash, 16) || hash != RecordHash(body) || !GetProgressBody(body, p)) break;
    notes.progress.push_back(std::move(p));
    notes.whole_length = tail.pos();
  }
  out = std::move(notes);
  return true;
}

uint64_t RecordHash(std::string_view record) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : record) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would change the hash
    // where char is signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string PendingRecord(const Run& run, const QuoteTask& task) {
  // Built in place: at the start of a task it holds the whole list.
  std::string record = QuoteContinuationHead(task.quote_date);
  record.reserve(kQuoteContinuationHead +
                 static_cast<size_t>(std::max(task.issue_count, 0)) * kIssueEntryLength);
  for (int32_t p = 1; p <= task.issue_count; ++p)
    if (Pending(task, p)) AppendQuoteEntry(record, run.shared.IssueList[static_cast<size_t>(p - 1)]);
  return record;
}

bool Reconcile(const ResumeNotes& notes, uint64_t record_hash, ResumeState& state,
               std::vector<int32_t>& dealt) {
  const bool own = notes.base.record_hash == record_hash;
  const bool handed = !own && !notes.progress.empty() &&
                      notes.progress.back().handed_over == record_hash;
  if (!own && !handed) return false;
  state = notes.base;
  dealt.clear();
  for (const Progress& p : notes.progress) {
    state.quotes_length = p.quotes_length;
    state.date_line = p.date_line;
    state.notes += p.notes;
    state.news_list += p.news_list;
    state.news_entries.insert(state.news_entries.end(), p.news_entries.begin(),
                              p.news_entries.end());
    // The positions name entries of the base's record; the record handed
    // over to holds only what was still to do.
    if (own) dealt.insert(dealt.end(), p.dealt.begin(), p.dealt.end());
  }
  state.record_hash = record_hash;
  return true;
}

bool WriteStartRecord(Run& run, QuoteTask& task) {
  Platform& p = run.p;
  const std::string path = LastUpdatePath(run.shared);
  const std::string record = PendingRecord(run, task);
  int16_t code = 0;
  if (p.FileExists(path) && !RunTaskStep(run, task, code, [&] { DeleteFile(p, path); })) {
    task.commit_error = code;
    return false;
  }
  if (!WriteBase(run, task, RecordHash(record))) return false;
  if (!RunTaskStep(run, task, code, [&] { ReplaceFile(p, path, record); })) {
    task.commit_error = code;
    return false;
  }
  task.record_written = true;
  return true;
}

void TakeOverResumeNotes(Run& run, QuoteTask& task) {
  Platform& p = run.p;
  const std::string path = ResumeNotesPath(run.shared);
  const uint64_t hash = RecordHash(PendingRecord(run, task));
  std::string bytes;
  int16_t code = 0;
  if (p.FileExists(path)) {
    RunTaskStep(run, task, code, [&] {
      const int handle = p.FileOpen(path, FileAccess::kRead);
      try {
        bytes = p.FileReadAt(handle, 0, static_cast<size_t>(p.FileSize(handle)));
      } catch (const PlatformError&) {
        p.FileClose(handle);
        throw;
      }
      p.FileClose(handle);
    });
  }
  ResumeNotes notes;
  ResumeState state;
  std::vector<int32_t> dealt;
  const bool reconciled = DecodeResumeNotes(bytes, notes) && Reconcile(notes, hash, state, dealt);
  int64_t length = 0;
  if (!RunTaskStep(run, task, code, [&] { length = FileLength(p, kChannelFile); })) return;
  task.quotes_length = length;
  if (reconciled) {
    if (length > state.quotes_length &&
        !RunTaskStep(run, task, code, [&] { CutFile(p, kChannelFile, state.quotes_length); })) {
      task.file_error = code;
      if (task.run_status >= 0) task.run_status = kRunFileFailed;
      return;
    }
    task.quotes_length = std::min(length, state.quotes_length);
    for (int32_t at : dealt)
      if (static_cast<size_t>(at) <= task.issues.size())
        task.issues[static_cast<size_t>(at - 1)] = IssueState::kEarlier;
    task.notes = state.notes + task.notes;
    if (state.news_list.size() > 1) task.news_list = state.news_list;
    task.earlier_news = state.news_entries;
    if (!state.date_line.empty()) task.date_line = state.date_line;
  }
  task.record_written = true;
  // The notes' whole part, when they go with this record, is this task's to
  // go on with; else a base of its own replaces them.
  if (reconciled && notes.base.record_hash == hash) {
    task.notes_record = hash;
    task.notes_length = static_cast<int64_t>(notes.whole_length);
    MarkRecorded(run, task);
    if (notes.whole_length < bytes.size()) {
      // What follows the last whole entry would hide the entries after it.
      RunTaskStep(run, task, code, [&] {
        const int handle = p.FileOpen(path, FileAccess::kUpdate);
        try {
          p.FileTruncate(handle, task.notes_length);
        } catch (const PlatformError&) {
          p.FileClose(handle);
          throw;
        }
        p.FileClose(handle);
      });
    }
  } else {
    WriteBase(run, task, hash);
  }
}

bool PaceIsUp(Run& run, double since) {
  const double now = run.p.Clock();
  // A clock that went back has passed midnight: the interval is up.
  return now < since || now - since >= run.State<CheckpointPace>().seconds;
}

bool RecordProgress(Run& run, QuoteTask& task, bool due_now) {
  if (task.notes_record == 0) return false;
  if (!due_now && !PaceIsUp(run, task.progress_at)) return true;
  // The lines go before the entry that counts them; lines that cannot be
  // written leave their issues out of it.
  FlushQuotesLines(run, task);
  if (task.dealt_since.empty() && task.notes_recorded == task.notes.size() &&
      task.news_recorded == task.news_list.size() && task.quotes_recorded == task.quotes_length)
    return true;
  return AppendProgress(run, task, ProgressOf(run, task), false);
}

bool HandOverContinuation(Run& run, QuoteTask& task) {
  const std::string record = PendingRecord(run, task);
  const uint64_t hash = RecordHash(record);
  if (task.notes_record == 0) return false;
  if (task.notes_record == hash) {
    // Nothing was dealt with: the record stays what it is, written again so
    // that the menu program sees that this run left it.
    if (!RecordProgress(run, task, true)) return false;
  } else {
    Progress progress = ProgressOf(run, task);
    progress.handed_over = hash;
    // Synced: the record below must never be on the disk without it.
    if (!AppendProgress(run, task, std::move(progress), true)) return false;
  }
  int16_t code = 0;
  if (!RunTaskStep(run, task, code, [&] { ReplaceFile(run.p, LastUpdatePath(run.shared), record); })) {
    task.commit_error = code;
    return false;
  }
  return true;
}

// The record goes first: notes left alone start nothing, while a record left without notes would
// be resumed without the cut.
void DeleteContinuation(Run& run, QuoteTask& task) {
  RemoveIfThere(run, task, LastUpdatePath(run.shared));
  RemoveIfThere(run, task, ResumeNotesPath(run.shared));
}

}  // namespace qm
