// The notes a retrieval task hands back in TaskRecord, and their report at the
// end of the run: on the retrieval notes screen in an interactive run
// (notes_screen.h), appended to the retrieval log autolog.dat in an automated
// one (retrieval_log.h). The notes text is one of: empty; "xx" and one message
// (the retrieval as a whole failed); entries of a 10-character issue key and a
// one-character note code with the tails below; or the news form, entries that
// begin with "x".
#ifndef QM_NOTES_RETRIEVAL_NOTES_H_
#define QM_NOTES_RETRIEVAL_NOTES_H_

#include <cstdint>
#include <string>

#include "run/run.h"

namespace qm {

// An entry, from its first character: the issue key (10 blanks for a note on
// the retrieval as a whole), the note code, then a tail for three codes:
// "*" the 21-character split text, "z" a 3-character number, "x" free text up
// to a CR or the end of the notes text. Other codes have no tail.
inline constexpr int32_t kNoteKeyLength = 10;
inline constexpr int32_t kNoteEntryLength = 11;  // key and code
inline constexpr int32_t kSplitTailLength = 21;
inline constexpr int32_t kNumberTailLength = 3;

// True for the problem form: "xx" followed by the message.
bool IsProblemForm(const std::string& notes);
// True for the news form: "x" first, anything but "x" second.
bool IsNewsForm(const std::string& notes);

// The length characters of notes from the 1-based position, fewer (or none)
// where that runs outside the text. Never reads past either end.
std::string NotesField(const std::string& notes, int32_t position, int32_t length);

// The note text of the entry whose first character is at the 1-based
// position. Moves position so that position + kNoteEntryLength is the first
// character of the next entry (past the end of notes when there is none),
// never so that the next entry starts at or before this one: after an "x"
// note the next entry begins after the CR that ends its text. A code missing
// from the table, or missing because the text ends inside the entry, decodes
// to "unknown problem".
std::string DecodeNote(const std::string& notes, int32_t& position);

// Reports notes, which is TaskRecord without its first character: when
// run.shared.AutoRunCount is 0 on the notes screen (waits for the user),
// otherwise appended to autolog.dat. Empty notes report nothing. Sets
// run.shared.AbortMark to "abort" after an interactive problem message and
// leaves it alone otherwise; the caller clears it and drops its hand-back
// record. Failures writing the log are counted on run.main_errors (the run
// driver's handler); the rest of that block is skipped.
void ShowRetrievalNotes(Run& run, const std::string& notes);

}  // namespace qm

#endif  // QM_NOTES_RETRIEVAL_NOTES_H_
