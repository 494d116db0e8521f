// The continuation of a quote task: lastupdt.dat under DataPath
// (run/last_update.h), "X", the quote date and the issues still to price, from
// which the menu program starts a continuation task; and beside it
// lastquot.dat, the task's own notes on that record, which a resume
// reconciles with what quotes.dat already holds.
//
// A checkpoint costs the same however long the list: the record is written
// whole once, when the task starts (the whole list) and again when it stops
// early (the exact rest). lastquot.dat starts with a base written with the
// record (the record's hash, how long quotes.dat was, the notes, news list
// and headline entries a resume takes over) and grows by a small progress
// entry at most about once a second while the task prices: the positions of
// the record dealt with since the entry before, the notes and news added, and
// the length of quotes.dat, which is synced first, so that no entry claims a
// line a power loss could take back. An entry is not synced itself: one that
// is lost or cut short only sends its issues to be asked again. Each entry
// carries a checksum, and a resume reads entries up to the first that is not
// whole, cuts quotes.dat back to the length that entry names (dropping the
// lines written after it, whose issues it does not count as dealt with) and
// prices only what is left. A task that stops early ends its notes with an
// entry naming the exact record it then writes (the hand-over), so that a
// stop between the two leaves either record resumable.
#ifndef QM_QUOTES_CONTINUATION_H_
#define QM_QUOTES_CONTINUATION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/quote_state.h"
#include "run/run.h"

namespace qm {

inline constexpr std::string_view kResumeNotesName = "lastquot.dat";

// How often the task records its progress, kept in the run (Run::State) so
// that a test can make it record after every batch.
struct CheckpointPace {
  double seconds = 1.0;
};

// Whether CheckpointPace's interval has passed since the Clock() time since
// (-1 for never).
bool PaceIsUp(Run& run, double since);

// DataPath + "lastquot.dat".
std::string ResumeNotesPath(const SharedBlock& shared);

// One progress entry of lastquot.dat.
struct Progress {
  int64_t quotes_length = 0;   // bytes of quotes.dat, synced, that hold whole lines
  uint64_t handed_over = 0;    // RecordHash of the record written in place of the base's; 0 none
  std::string date_line;       // DateLine as it stands
  std::string notes;           // entry notes added since the entry before
  std::string news_list;       // text added to NewsList since
  std::vector<std::string> news_entries;  // entries written since that want headlines
  std::vector<int32_t> dealt;  // positions (from 1) of the record dealt with since
  bool operator==(const Progress&) const = default;
};

// lastquot.dat decoded: its base and its whole progress entries.
struct ResumeNotes {
  ResumeState base;
  std::vector<Progress> progress;
  size_t whole_length = 0;  // bytes of the file up to the end of the last whole entry
};

std::string EncodeResumeBase(const ResumeState& base);
std::string EncodeProgress(const Progress& progress);
// False when bytes do not begin with a whole base of this form (cut off, or
// another file); the entries after it are read up to the first that is not
// whole or does not fit the base.
bool DecodeResumeNotes(std::string_view bytes, ResumeNotes& out);
// A 64-bit FNV-1a hash of a continuation record's bytes.
uint64_t RecordHash(std::string_view record);

// The record for the task as it stands: "X", the quote date and the encoded
// entries of every issue still pending, in list order.
std::string PendingRecord(const Run& run, const QuoteTask& task);

// What the notes say, once reconciled with the record they are read for:
// the state a resume takes over (quotes_length the length to cut quotes.dat
// back to), and the positions of the record already dealt with. False when
// the notes go with neither that record nor the one handed over to.
bool Reconcile(const ResumeNotes& notes, uint64_t record_hash, ResumeState& state,
               std::vector<int32_t>& dealt);

// At the start of a new task, before quotes.dat is emptied: deletes an older
// record (so that a stop from here on never resumes an older task into the
// new file), then writes the base of the whole list and the record of it.
// False, with task.commit_error set, when either could not be written.
bool WriteStartRecord(Run& run, QuoteTask& task);

// At the start of a continuation task, with quotes.dat open on channel 1:
// reconciles lastquot.dat with the task's own list (the record it was started
// from), marks the issues it names dealt with, cuts quotes.dat back to the
// length it names and takes over its notes, news list, headline entries and
// date line; then makes the notes the task's own: their whole part, when
// they go with its record, else a new base. A cut that fails stops the task
// (kRunFileFailed), since lines after it would be written twice.
void TakeOverResumeNotes(Run& run, QuoteTask& task);

// Records the progress since the last entry when CheckpointPace's interval
// has passed since it (at once with due_now): syncs quotes.dat when it is
// open, then appends the entry. False, with task.commit_error set, when the
// entry could not be written; the notes then end at the entry before, which
// still resumes correctly (the lines written since are cut off and asked
// again).
bool RecordProgress(Run& run, QuoteTask& task, bool due_now);

// When the task stops early: records the progress with the hand-over to the
// exact record, syncs the notes, then replaces lastupdt.dat with that record
// (written again when it is the one already there, so that the file's time
// says that this run left it).
// When either fails, the earlier record stays, which the notes still
// reconcile. False when the exact record was not written.
bool HandOverContinuation(Run& run, QuoteTask& task);

// Deletes lastupdt.dat and then lastquot.dat; missing files are no failure.
void DeleteContinuation(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_CONTINUATION_H_
