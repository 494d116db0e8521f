/*
 * Turns the task's issue states into the continuation record and its notes, and takes them back at
 * the start of a resumed task. Each notes file holds two states, one for the record being replaced
 * and one for the record about to be written, and a hash of the record's bytes tells which of them
 * applies. A commit writes the notes before the record, so a stop between the two still leaves a
 * matching pair. task.committed_record and task.committed_state carry what was last written from
 * one commit to the next.
 */
#include "quotes/continuation.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "platform/files.h"
#include "run/last_update.h"

namespace qm {

namespace {

// The first line of lastquot.dat, so that no other file is taken for it.
constexpr std::string_view kNotesHeader = "qmlink resume notes 1\n";

// A 64-bit value needs at most 20 digits in base 10 and 16 in base 16, the bases used here, so the
// buffer cannot run out; base 2 would need 64.
void PutNumber(std::string& out, uint64_t value, int base) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, base);
  out.append(buf, end);
  out += '\n';
}

// The length goes first, so the text itself may hold line ends: IBM is written as 3, a line end,
// IBM, a line end.
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, text.size(), 10);
  out += text;
  out += '\n';
}

// Reads what the Put routines wrote, from pos on.
class NotesReader {
 public:
  explicit NotesReader(std::string_view bytes) : bytes_(bytes) {}
  bool Header() {
    if (bytes_.substr(0, kNotesHeader.size()) != kNotesHeader) return false;
    pos_ = kNotesHeader.size();
    return true;
  }
  // The whole line must be digits of the base. An empty line, trailing characters or a value
  // beyond 64 bits is refused, and pos_ then stays where it was.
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
    // The order of the checks matters: size is held against the bytes left before it is added to
    // pos_, so a huge length cannot wrap the sum round.
    if (!Number(size, 10) || size > bytes_.size() - pos_ || pos_ + size >= bytes_.size() ||
        bytes_[pos_ + size] != '\n')
      return false;
    text = std::string(bytes_.substr(pos_, size));
    pos_ += size + 1;
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Positions start at 1; 0 must not be passed. A position beyond the end of task.issues counts as
// pending, so a task whose states are not filled in yet lists every issue.
bool Pending(const QuoteTask& task, int32_t p) {
  return static_cast<size_t>(p) > task.issues.size() ||
         task.issues[static_cast<size_t>(p - 1)] == IssueState::kPending;
}

ResumeState StateFor(const Run& run, const QuoteTask& task, const std::string& record) {
  ResumeState state;
  state.record_hash = RecordHash(record);
  state.quotes_length = task.quotes_length;
  state.date_line = task.date_line;
  state.notes = task.notes;
  state.news_list = task.news_list;
  // Starting from the earlier entries keeps the headlines wanted by issues that were written
  // before a previous stop. Pending issues need no place here, as the record lists them.
  state.news_entries = task.earlier_news;
  const int32_t count = std::min(task.issue_count, static_cast<int32_t>(task.issues.size()));
  for (int32_t p = 1; p <= count; ++p) {
    const std::string& entry = run.shared.IssueList[static_cast<size_t>(p - 1)];
    if (task.issues[static_cast<size_t>(p - 1)] == IssueState::kWritten &&
        DecodeIssueEntry(entry).news == kNewsWanted)
      state.news_entries.push_back(entry);
  }
  return state;
}

// GetState reads the fields in this order, so a change here needs the same change there. A
// negative quotes_length would turn into a number above INT64_MAX, which GetState refuses.
void PutState(std::string& out, const ResumeState& state) {
  PutNumber(out, state.record_hash, 16);
  PutNumber(out, static_cast<uint64_t>(state.quotes_length), 10);
  PutText(out, state.date_line);
  PutText(out, state.notes);
  PutText(out, state.news_list);
  PutNumber(out, state.news_entries.size(), 10);
  for (const std::string& entry : state.news_entries) PutText(out, entry);
}

bool GetState(NotesReader& r, ResumeState& state) {
  uint64_t length = 0, count = 0;
  if (!r.Number(state.record_hash, 16) || !r.Number(length, 10) ||
      length > static_cast<uint64_t>(INT64_MAX) || !r.Text(state.date_line) ||
      !r.Text(state.notes) || !r.Text(state.news_list) || !r.Number(count, 10))
    return false;
  state.quotes_length = static_cast<int64_t>(length);
  // The count comes from the file, so nothing is reserved from it; one that is too large ends at
  // the first entry that cannot be read.
  for (uint64_t k = 0; k < count; ++k) {
    std::string entry;
    if (!r.Text(entry) || entry.size() != kIssueEntryLength) return false;
    state.news_entries.push_back(std::move(entry));
  }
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

std::string EncodeResumeNotes(const ResumeNotes& notes) {
  std::string out(kNotesHeader);
  PutState(out, notes.before);
  PutState(out, notes.after);
  return out;
}

bool DecodeResumeNotes(std::string_view bytes, ResumeNotes& out) {
  NotesReader r(bytes);
  // Decoded into a local, so out keeps its old value when the bytes are refused.
  ResumeNotes notes;
  if (!r.Header() || !GetState(r, notes.before) || !GetState(r, notes.after) || !r.AtEnd())
    return false;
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
  QuoteContinuation rest;
  rest.quote_date = task.quote_date;
  for (int32_t p = 1; p <= task.issue_count; ++p)
    if (Pending(task, p)) rest.entries.push_back(run.shared.IssueList[static_cast<size_t>(p - 1)]);
  return EncodeQuoteContinuation(rest);
}

// Has to run while the task's issues are all still pending, since only then does PendingRecord
// rebuild the record the task was started from. The file is cut before any field is taken over, so
// a failed cut leaves the task's own notes and lists as they were.
void TakeOverResumeNotes(Run& run, QuoteTask& task) {
  Platform& p = run.p;
  const std::string path = ResumeNotesPath(run.shared);
  if (!p.FileExists(path)) return;
  std::string bytes;
  int16_t code = 0;
  const bool read = RunTaskStep(run, task, code, [&] {
    const int handle = p.FileOpen(path, FileAccess::kRead);
    try {
      bytes = p.FileReadAt(handle, 0, static_cast<size_t>(p.FileSize(handle)));
    } catch (const PlatformError&) {
      p.FileClose(handle);
      throw;
    }
    p.FileClose(handle);
  });
  ResumeNotes notes;
  if (!read || !DecodeResumeNotes(bytes, notes)) return;
  // The record the task was started from: the one the notes were about to
  // write, or the one they were written beside (a stop came between the two).
  const uint64_t hash = RecordHash(PendingRecord(run, task));
  const ResumeState* state = nullptr;
  if (notes.after.record_hash == hash)
    state = &notes.after;
  else if (notes.before.record_hash == hash)
    state = &notes.before;
  if (state == nullptr) return;

  int64_t length = 0;
  if (!RunTaskStep(run, task, code, [&] { length = FileLength(p, kChannelFile); })) return;
  if (length > state->quotes_length) {
    if (!RunTaskStep(run, task, code, [&] { CutFile(p, kChannelFile, state->quotes_length); })) {
      task.file_error = code;
      // A status that is already negative is kept, so the earlier reason for stopping is not lost.
      if (task.run_status >= 0) task.run_status = kRunFileFailed;
      return;
    }
  }
  // length is still the size before the cut: 36 bytes with notes naming 19 gives 19. A file
  // already shorter, say 12, is not extended and gives 12.
  task.quotes_length = std::min(length, state->quotes_length);
  task.notes = state->notes + task.notes;
  // A list of one character or none counts as empty, and the task keeps its own.
  if (state->news_list.size() > 1) task.news_list = state->news_list;
  task.earlier_news = state->news_entries;
  if (!state->date_line.empty()) task.date_line = state->date_line;
  // What the first record this task writes replaces.
  task.committed_state = *state;
  task.committed_state.quotes_length = task.quotes_length;
}

bool CommitContinuation(Run& run, QuoteTask& task) {
  Platform& p = run.p;
  const std::string record = PendingRecord(run, task);
  ResumeNotes notes{task.committed_state, StateFor(run, task, record)};
  // Both are compared because the notes can change, by a new date line for example, while the
  // pending issues stay the same.
  if (record == task.committed_record && notes.after == task.committed_state) return true;
  const std::string bytes = EncodeResumeNotes(notes);
  int16_t code = 0;
  // The record must not claim lines that a crash could still take back.
  if (IsOpen(p, kChannelFile)) RunTaskStep(run, task, code, [&] { SyncFile(p, kChannelFile); });
  // The notes go first because they match the old record as well as the new one. Were the record
  // replaced first, a stop here would leave one that no notes match, and quotes.dat would not be
  // cut on resume.
  if (!RunTaskStep(run, task, code, [&] { ReplaceFile(p, ResumeNotesPath(run.shared), bytes); }) ||
      !RunTaskStep(run, task, code, [&] { ReplaceFile(p, LastUpdatePath(run.shared), record); })) {
    task.commit_error = code;
    return false;
  }
  // Moved on only after both files are replaced, so a commit tried again after a failure still
  // names the record on the disk as the earlier one.
  task.committed_record = record;
  task.committed_state = notes.after;
  return true;
}

// The record goes first: notes left alone start nothing, while a record left without notes would
// be resumed without the cut.
void DeleteContinuation(Run& run, QuoteTask& task) {
  RemoveIfThere(run, task, LastUpdatePath(run.shared));
  RemoveIfThere(run, task, ResumeNotesPath(run.shared));
}

}  // namespace qm
