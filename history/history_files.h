// The files the history task owns and how it writes them so that a stop at
// any moment, a full disk included, loses no stored record, with as few
// syncs as that allows: an issue's PriceFile (written in place when it held
// no records or is extended after them; rewritten beside itself and renamed
// into place when records it held change); then, for a group of issues, the
// files written in place synced, the issue records written to the IssueFile
// (channel 3, in place) and synced, and lastupdt.dat replaced whole. A
// failure of any step goes to the task's file handler, which makes the
// group's issues before the one at hand durable and saves task.safe_record
// once (the checkpoint's record when they could not be), and records the
// failure; the steps after it are not run.
#ifndef QM_HISTORY_HISTORY_FILES_H_
#define QM_HISTORY_HISTORY_FILES_H_

#include <cstdint>
#include <string>

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// HistoryPath + FileStem(name) + "." + type letter + "Q" + period letter
// ("history/IBM.SQD"). The stem keeps only safe characters (file_stem.h).
std::string PriceFileName(const std::string& history_path, const IssueRecord& issue);

// The PriceFile name of an issue record without HistoryPath: the stem,
// ".", its type letter, "Q" and its period letter.
std::string PriceFileKey(const IssueRecord& issue);

// Reads every record of the IssueFile (channel 3) and keeps in
// task.file_holders which record names each PriceFile first. False when a
// failure stopped the read (it is recorded).
bool ReadFileHolders(Run& run, HistoryTask& task);

// Reads issue record number n of the IssueFile (channel 3) into task.issue
// and the shared IssueRecord buffer. Returns false, without a failure, when
// n lies outside 1 to the file's record count; false too when reading
// failed (a failure is then recorded).
bool ReadIssueRecord(Run& run, HistoryTask& task, int16_t n);
// The same read, the shared buffer included, into issue instead: a look at
// an entry's issue that leaves the issue at hand as it is.
bool PeekIssueRecord(Run& run, const HistoryTask& task, int16_t n, IssueRecord& issue);

// Loads the stored records (1 to task.stored_count) into the columns from
// task.range_start; read, when given, gets the number of records read. False
// when the file is missing or shorter than the count, or some records lie
// outside the columns.
bool LoadStoredHistory(Run& run, HistoryTask& task, int32_t* read = nullptr);

// AppendMode: loads the last stored records whose days lie after
// task.range_start (the newest kAppendOverlap at most) into their rows,
// marked loaded. False when the file is missing or holds fewer records than
// task.stored_count (nothing is loaded then), or a failure stopped the read.
inline constexpr int32_t kAppendOverlap = 24;
bool LoadLastRecords(Run& run, HistoryTask& task);

// Writes the issue at hand back, once its group's last entry is done: the
// settled rows' records into its PriceFile, when rows changed: a file that
// held no records is written in place from its start (bytes beyond the new
// records kept), as is one extended after its stored count in AppendMode,
// both synced at the group's end; one whose records change is rewritten
// whole beside it and renamed into place, the records beyond the new count
// kept. Its issue record, when its bytes changed, waits for the group's end
// (CommitGroup), and ReadIssueRecord gives it meanwhile. The issue record
// only ever counts records on the disk. Returns false when a step failed.
bool WriteIssue(Run& run, HistoryTask& task);

// The group's end: syncs the price files written in place, then writes the
// issue records that waited for them and syncs the IssueFile. CommitGroupFiles
// does the first two without a handler (it throws), for the handlers and the
// task's end, and sets *key_of_step to the key of each issue as it comes to
// its file or record; CommitGroup runs it under the task's file handler, a
// failure noted under the issue whose step failed. False on a failure.
void CommitGroupFiles(Platform& p, HistoryTask& task, std::string* key_of_step = nullptr);
bool CommitGroup(Run& run, HistoryTask& task);

// The issues written between two replacements of lastupdt.dat: a stop in
// between has the next run fetch them again (to the same files), so a group
// costs the line's time of its issues at most. A group ends after
// kIssuesPerCheckpoint issues (or a 32nd of the task's entries, when that is
// more: the record is rewritten whole, and so its bytes grow no faster than
// the list), or after kCheckpointSeconds, whichever comes first.
inline constexpr int32_t kIssuesPerCheckpoint = 16;
inline constexpr int32_t kCheckpointsPerList = 32;
inline constexpr double kCheckpointSeconds = 30;

// Counts the issue just written; at the end of a group commits it
// (CommitGroup), then replaces lastupdt.dat
// under DataPath with the record as it is to be saved (RecordToSave), which
// becomes the task's safe record. False on a failure.
bool Checkpoint(Run& run, HistoryTask& task);

// Syncs the IssueFile when records written to it are not yet on the disk:
// before anything that tells them finished (lastupdt.dat replaced or
// deleted). False on a failure.
bool SyncIssueFile(Run& run, HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_HISTORY_FILES_H_
