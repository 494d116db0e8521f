// The continuation record lastupdt.dat under DataPath (run/last_update.h):
// "X", the quote date and the issues still pending, from which the menu
// program starts a continuation task. Beside it, lastquot.dat keeps the quote
// task's own notes on that record: how long quotes.dat was when the record
// was written, and what a resume must hand back or ask again (the notes of
// issues passed over, the headlines of issues already written). Both are
// rewritten after every batch that changed quotes.dat, each by writing beside
// itself and renaming, so that a stop at any moment (a kill, a full disk)
// leaves a record that resumes to the lines of an unbroken run: a resume cuts
// quotes.dat back to the length the notes name, dropping the lines written
// after the record, whose issues the record still lists.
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

// DataPath + "lastquot.dat".
std::string ResumeNotesPath(const SharedBlock& shared);

struct ResumeNotes {
  ResumeState before;  // the record on the disk when the notes were written
  ResumeState after;   // the record written next
};

std::string EncodeResumeNotes(const ResumeNotes& notes);
// False when bytes are not notes of this form (cut off, or another file).
bool DecodeResumeNotes(std::string_view bytes, ResumeNotes& out);
// A 64-bit FNV-1a hash of a continuation record's bytes.
uint64_t RecordHash(std::string_view record);

// The record for the task as it stands: "X", the quote date and the encoded
// entries of every issue still pending, in list order.
std::string PendingRecord(const Run& run, const QuoteTask& task);

// At the start of a continuation task, with quotes.dat open on channel 1:
// when lastquot.dat goes with the task's own list (the record it was started
// from), cuts quotes.dat back to the length the notes name and takes over
// their entry notes, news list, headline entries and date line. A cut that
// fails stops the task (kRunFileFailed), since lines after it would be
// written twice.
void TakeOverResumeNotes(Run& run, QuoteTask& task);

// Writes the continuation for the task as it stands, unless it is what was
// written last: syncs quotes.dat when it is open, replaces lastquot.dat, then
// lastupdt.dat. True when both were written. Either failing leaves the
// earlier record with notes that go with it, which still resume correctly
// (the lines written since are cut off and asked again); task.commit_error
// then holds the platform's code.
bool CommitContinuation(Run& run, QuoteTask& task);

// Deletes lastupdt.dat and then lastquot.dat; missing files are no failure.
void DeleteContinuation(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_CONTINUATION_H_
