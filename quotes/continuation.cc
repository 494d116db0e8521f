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

void PutNumber(std::string& out, uint64_t value, int base) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, base);
  out.append(buf, end);
  out += '\n';
}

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

bool Pending(const QuoteTask& task, int32_t p) {
  return static_cast<size_t>(p) > task.issues.size() ||
         task.issues[static_cast<size_t>(p - 1)] == IssueState::kPending;
}

ResumeNotes NotesFor(const Run& run, const QuoteTask& task, const std::string& record) {
  ResumeNotes notes;
  notes.record_hash = RecordHash(record);
  notes.quotes_length = task.quotes_length;
  notes.date_line = task.date_line;
  notes.notes = task.notes;
  notes.news_list = task.news_list;
  notes.news_entries = task.earlier_news;
  for (int32_t p = 1; p <= task.issue_count; ++p) {
    const std::string& entry = run.shared.IssueList[static_cast<size_t>(p - 1)];
    if (task.issues[static_cast<size_t>(p - 1)] == IssueState::kWritten &&
        DecodeIssueEntry(entry).news == kNewsWanted)
      notes.news_entries.push_back(entry);
  }
  return notes;
}

// Runs step under the task's handler; code takes the failure's code.
template <class Step>
bool Try(Run& run, QuoteTask& task, int16_t& code, Step&& step) {
  const Handler noting = [&](int16_t failure, int16_t repeats) {
    code = failure;
    return task.handler(failure, repeats);
  };
  return RunStep(run.p.errors, noting, std::forward<Step>(step));
}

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
  PutNumber(out, notes.record_hash, 16);
  PutNumber(out, static_cast<uint64_t>(notes.quotes_length), 10);
  PutText(out, notes.date_line);
  PutText(out, notes.notes);
  PutText(out, notes.news_list);
  PutNumber(out, notes.news_entries.size(), 10);
  for (const std::string& entry : notes.news_entries) PutText(out, entry);
  return out;
}

bool DecodeResumeNotes(std::string_view bytes, ResumeNotes& out) {
  NotesReader r(bytes);
  ResumeNotes notes;
  uint64_t length = 0, count = 0;
  if (!r.Header() || !r.Number(notes.record_hash, 16) || !r.Number(length, 10) ||
      length > static_cast<uint64_t>(INT64_MAX) || !r.Text(notes.date_line) ||
      !r.Text(notes.notes) || !r.Text(notes.news_list) || !r.Number(count, 10))
    return false;
  notes.quotes_length = static_cast<int64_t>(length);
  for (uint64_t k = 0; k < count; ++k) {
    std::string entry;
    if (!r.Text(entry) || entry.size() != kIssueEntryLength) return false;
    notes.news_entries.push_back(std::move(entry));
  }
  if (!r.AtEnd()) return false;
  out = std::move(notes);
  return true;
}

uint64_t RecordHash(std::string_view record) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : record) {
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

void TakeOverResumeNotes(Run& run, QuoteTask& task) {
  Platform& p = run.p;
  const std::string path = ResumeNotesPath(run.shared);
  if (!p.FileExists(path)) return;
  std::string bytes;
  int16_t code = 0;
  const bool read = Try(run, task, code, [&] {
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
  if (notes.record_hash != RecordHash(PendingRecord(run, task))) return;

  int64_t length = 0;
  if (!Try(run, task, code, [&] { length = FileLength(p, kChannelFile); })) return;
  if (length > notes.quotes_length) {
    if (!Try(run, task, code, [&] { CutFile(p, kChannelFile, notes.quotes_length); })) {
      task.file_error = code;
      if (task.run_status >= 0) task.run_status = kRunFileFailed;
      return;
    }
  }
  task.quotes_length = std::min(length, notes.quotes_length);
  task.notes = notes.notes + task.notes;
  if (notes.news_list.size() > 1) task.news_list = notes.news_list;
  task.earlier_news = notes.news_entries;
  if (!notes.date_line.empty()) task.date_line = notes.date_line;
}

bool CommitContinuation(Run& run, QuoteTask& task) {
  Platform& p = run.p;
  const std::string record = PendingRecord(run, task);
  const std::string notes = EncodeResumeNotes(NotesFor(run, task, record));
  if (task.continuation_written && record == task.committed_record &&
      notes == task.committed_notes)
    return true;
  int16_t code = 0;
  // The record must not claim lines that a crash could still take back.
  if (IsOpen(p, kChannelFile)) Try(run, task, code, [&] { SyncFile(p, kChannelFile); });
  if (!Try(run, task, code, [&] { ReplaceFile(p, LastUpdatePath(run.shared), record); })) {
    task.commit_error = code;
    return false;
  }
  task.continuation_written = true;
  task.continuation_kept = true;
  task.committed_record = record;
  task.committed_notes.clear();
  if (!Try(run, task, code, [&] { ReplaceFile(p, ResumeNotesPath(run.shared), notes); })) {
    if (task.file_error == 0) task.file_error = code;
    if (task.run_status >= 0) task.run_status = kRunFileFailed;
    return false;
  }
  task.committed_notes = notes;
  return true;
}

void DeleteContinuation(Run& run, QuoteTask& task) {
  RemoveIfThere(run, task, LastUpdatePath(run.shared));
  RemoveIfThere(run, task, ResumeNotesPath(run.shared));
}

}  // namespace qm
