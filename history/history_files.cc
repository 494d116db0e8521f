/*
 * Moves prices between the task's columns and the price files and keeps the issue records in step
 * with them. WriteIssue puts an issue's rows in its file but holds the changed issue record in
 * memory; CommitGroup later syncs the files, writes the held records and syncs the issue file.
 * Checkpoint does that for a group of issues and only then replaces lastupdt.dat. This order must
 * stay: a record's count must not reach the issue file before its prices are on disk, nor a
 * finished entry be saved before both.
 */
#include "history/history_files.h"

#include <algorithm>
#include <string>

#include "history/history_entry.h"
#include "history/update_rules.h"
#include "platform/file_stem.h"
#include "platform/files.h"
#include "platform/price_history.h"
#include "run/last_update.h"

namespace qm {

namespace {

// Runs step under the task's file handler; false when it failed.
template <class Step>
bool FileStep(Run& run, const HistoryTask& task, Step&& step) {
  return RunStep(run.p.errors, task.file_handler, std::forward<Step>(step));
}

// The bytes of issue record n, also left in the shared IssueRecord buffer;
// false as ReadIssueRecord gives it.
bool ReadIssueBytes(Run& run, const HistoryTask& task, int16_t n, std::string& bytes) {
  Platform& p = run.p;
  int32_t records = 0;
  if (!FileStep(run, task, [&] { records = RecordCount(p, kChannelIssues); })) return false;
  // A number outside the issue file gives false although no step has failed.
  if (n < 1 || n > records) return false;
  // A record held back by WriteIssue is newer than the one in the file, which would give the old
  // count and days.
  if (const auto waiting = task.records_unwritten.find(n); waiting != task.records_unwritten.end()) {
    bytes = waiting->second.what;
  } else if (!FileStep(run, task, [&] { bytes = GetRecord(p, kChannelIssues, n); })) {
    return false;
  }
  run.shared.IssueRecord = bytes;
  return true;
}

// The records beyond the first keep bytes of the file at path: what a
// rewrite leaves in place (the issue record's count says which are valid).
std::string TailBeyond(Platform& p, const std::string& path, int64_t keep) {
  if (!p.FileExists(path)) return "";
  OpenFile(p, kChannelFile, path, FileMode::kBinary);
  const int64_t size = FileLength(p, kChannelFile);
  std::string tail;
  // File positions count from 1, so the first byte after the kept ones is keep + 1.
  if (size > keep) tail = GetBytes(p, kChannelFile, keep + 1, static_cast<size_t>(size - keep));
  CloseFile(p, kChannelFile);
  return tail;
}

}  // namespace

std::string PriceFileKey(const IssueRecord& issue) {
  return FileStem(issue.name) + "." + issue.type + "Q" + issue.period;
}

std::string PriceFileName(const std::string& history_path, const IssueRecord& issue) {
  return history_path + PriceFileKey(issue);
}

bool ReadFileHolders(Run& run, HistoryTask& task) {
  Platform& p = run.p;
  int32_t records = 0;
  if (!FileStep(run, task, [&] { records = RecordCount(p, kChannelIssues); })) return false;
  // Entries hold record numbers in 16 bits, so records past INT16_MAX are not looked at. The
  // counter is wider, which lets the loop end there.
  for (int32_t n = 1; n <= records && n <= INT16_MAX; ++n) {
    std::string bytes;
    if (!FileStep(run, task, [&] { bytes = GetRecord(p, kChannelIssues, n); })) return false;
    task.file_holders.emplace(PriceFileKey(DecodeIssueRecord(bytes)), static_cast<int16_t>(n));
  }
  return true;
}

bool ReadIssueRecord(Run& run, HistoryTask& task, int16_t n) {
  std::string bytes;
  if (!ReadIssueBytes(run, task, n, bytes)) return false;
  task.issue = DecodeIssueRecord(bytes);
  // The bytes are kept beside the decoded record so that WriteIssue can tell whether anything
  // changed.
  task.issue_bytes = bytes;
  return true;
}

// Leaves the task's own issue as it is, but the shared IssueRecord buffer then holds the record
// peeked at.
bool PeekIssueRecord(Run& run, const HistoryTask& task, int16_t n, IssueRecord& issue) {
  std::string bytes;
  if (!ReadIssueBytes(run, task, n, bytes)) return false;
  issue = DecodeIssueRecord(bytes);
  return true;
}

bool LoadStoredHistory(Run& run, HistoryTask& task, int32_t* read) {
  LoadedHistory loaded;
  const bool done = FileStep(run, task, [&] {
    CloseFile(run.p, kChannelFile);
    loaded = LoadHistory(run.p, task.price_file, task.issue.field_code, task.entry.period,
                         task.stored_count, task.range_start, task.columns, task.issue.last_day);
  });
  if (read != nullptr) *read = loaded.read;
  // A file shorter than the stored count says, or one with records that were left out, counts as
  // not loaded, although the columns may already hold part of it; read is set in either case.
  return done && !loaded.short_file && loaded.left_out == 0;
}

bool LoadLastRecords(Run& run, HistoryTask& task) {
  Platform& p = run.p;
  const char field_code = task.issue.field_code;
  const int64_t length = PriceRecordLength(field_code);
  const int32_t count = task.stored_count;
  // If 100 records are stored and the overlap were 5, records 95 to 99 (from 0) would be read,
  // starting at byte 95 * length + 1. A smaller count is read from the start.
  const int32_t first = std::max(count - kAppendOverlap, 0);
  std::string bytes;
  bool whole = false;
  const bool done = FileStep(run, task, [&] {
    CloseFile(p, kChannelFile);
    if (!p.FileExists(task.price_file)) return;
    OpenFile(p, kChannelFile, task.price_file, FileMode::kBinary);
    // The file may be longer than the count, since records beyond it can be left in place, but not
    // shorter.
    whole = FileLength(p, kChannelFile) >= count * length;
    if (whole) bytes = GetBytes(p, kChannelFile, first * length + 1, static_cast<size_t>((count - first) * length));
    CloseFile(p, kChannelFile);
  });
  if (!done || !whole) return false;
  HistoryColumns& c = task.columns;
  for (const PriceRecord& r : DecodePriceFile(field_code, bytes, count - first)) {
    const int32_t row = HistoryRow(task.entry.period, r.day, task.range_start);
    // A record dated on the column origin itself is skipped too, not only those before it.
    if (r.day <= task.range_start || !c.HasRow(row)) continue;
    c.Put(row, r);
    c.stored[static_cast<size_t>(row)] = kRowLoaded;
  }
  return true;
}

// Merges the rows into an image and either puts it in place behind the stored records or rewrites
// the whole file. The issue record is only queued, and a later write of the same issue replaces
// the queued one.
bool WriteIssue(Run& run, HistoryTask& task) {
  if (!task.issue_ready) return true;
  Platform& p = run.p;
  const IssueRecord before = DecodeIssueRecord(task.issue_bytes);
  std::string image;
  const SettledRows rows = MergeEntry(task, &image);
  const IssueRecord& r = task.issue;
  // New data is not the only reason to write: the merge may also have changed the count or the
  // first or last day.
  const bool rows_changed = task.group_has_data || r.record_count != before.record_count ||
                            r.first_day != before.first_day || r.last_day != before.last_day;
  const int64_t length = PriceRecordLength(r.field_code);
  const std::string& path = task.price_file;
  bool ok = true;
  if (rows_changed && (task.append_mode || task.stored_count == 0)) {
    // Records after the stored count (none when the file held nothing) go
    // in place: the issue record's old count keeps reading only the records
    // that were there, and whatever lay beyond them stays.
    if (!image.empty()) {
      ok = FileStep(run, task, [&] {
        CloseFile(p, kChannelFile);
        OpenFile(p, kChannelFile, path, FileMode::kBinary);
        // With 100 records of 20 bytes stored, the image goes in from byte 2001.
        PutBytes(p, kChannelFile, (task.append_mode ? task.stored_count : 0) * length + 1, image);
        CloseFile(p, kChannelFile);
      });
      if (ok) task.files_unsynced.push_back({path, task.issue_key});
    }
  } else if (rows_changed && (!image.empty() || p.FileExists(path))) {
    ok = FileStep(run, task, [&] {
      CloseFile(p, kChannelFile);
      // If 90 records replace 100, the old last 10 stay behind them. Until the new issue record is
      // written, the old count of 100 thus still finds a file long enough.
      const std::string tail = TailBeyond(p, path, rows.written * length);
      ReplaceFile(p, path, image + tail);
    });
  }
  if (!ok) return false;
  const std::string bytes = EncodeIssueRecord(r);
  if (bytes == task.issue_bytes) return true;
  task.records_unwritten[task.entry.record_number] = {bytes, task.issue_key};
  run.shared.IssueRecord = bytes;
  // A second call for the same issue then compares with what is queued, not with what was first
  // read.
  task.issue_bytes = bytes;
  return true;
}

void CommitGroupFiles(Platform& p, HistoryTask& task, std::string* key_of_step) {
  for (const HistoryTask::GroupWrite& file : task.files_unsynced) {
    if (key_of_step != nullptr) *key_of_step = file.key;
    CloseFile(p, kChannelFile);
    OpenFile(p, kChannelFile, file.what, FileMode::kBinary);
    SyncFile(p, kChannelFile);
    CloseFile(p, kChannelFile);
  }
  // Cleared only after the whole loop, so a failure midway leaves every file listed for the next
  // try.
  task.files_unsynced.clear();
  for (const auto& [n, record] : task.records_unwritten) {
    if (key_of_step != nullptr) *key_of_step = record.key;
    PutRecord(p, kChannelIssues, n, record.what);
    task.issues_unsynced = true;
  }
  task.records_unwritten.clear();
}

bool CommitGroup(Run& run, HistoryTask& task) {
  // A failure is noted under the issue whose file or record failed.
  const std::string at_hand = task.issue_key;
  if (!FileStep(run, task, [&] { CommitGroupFiles(run.p, task, &task.issue_key); })) return false;
  // Put back only on success; after a failure the key of the failed file or record stays for the
  // note.
  task.issue_key = at_hand;
  return SyncIssueFile(run, task);
}

bool SyncIssueFile(Run& run, HistoryTask& task) {
  if (!task.issues_unsynced) return true;
  if (!FileStep(run, task, [&] { SyncFile(run.p, kChannelIssues); })) return false;
  // Dropped only once the sync went through, so a later call tries again after a failure.
  task.issues_unsynced = false;
  return true;
}

bool Checkpoint(Run& run, HistoryTask& task) {
  ++task.issues_since_checkpoint;
  const int32_t group = std::max<int32_t>(
      kIssuesPerCheckpoint, static_cast<int32_t>(HistoryEntryCount(task.record)) / kCheckpointsPerList);
  // Nothing is written while both the number of issues and the time since the last checkpoint are
  // below their limits; reaching either is enough. A long list raises the first limit, which keeps
  // the number of checkpoints down.
  if (task.issues_since_checkpoint < group &&
      ElapsedSince(run.p, task.checkpoint_clock) < kCheckpointSeconds) {
    return true;
  }
  if (!CommitGroup(run, task)) return false;
  const std::string record = RecordToSave(task.record);
  const bool ok =
      FileStep(run, task, [&] { ReplaceFile(run.p, LastUpdatePath(run.shared), record); });
  if (!ok) return false;
  // Taken over only after the replacement succeeded, so these copies match what lastupdt.dat
  // holds.
  task.safe_record = record;
  task.checkpoint_record = record;
  task.entries_put.clear();
  task.issues_since_checkpoint = 0;
  task.checkpoint_clock = run.p.Clock();
  return true;
}
}  // namespace qm
