// The history task's notes: HistoryNotes, the entry list that the task hands
// back and that the retrieval notes (notes/) decode. Each note is the issue's
// 10-character IssueKey and a code, "*" (a split) with a 21-character tail
// and "z" (another failure) with a 3-character number. The codes are the
// ones the notes decode; "T" and "Z" decode as an unknown problem.
#ifndef QM_HISTORY_HISTORY_NOTES_H_
#define QM_HISTORY_HISTORY_NOTES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "history/history_state.h"
#include "run/note_codes.h"

namespace qm {

// IssueKey for an issue record in an entry of period: the name without its
// trailing blanks, "_", the period letter, the type letter, blank-padded or
// cut to 10 characters ("IBM_DS    ").
std::string IssueKeyFor(const IssueRecord& issue, char period);
// The key of an entry whose issue record cannot be read: "#", the record
// number, "_", the period letter ("#214_D    ").
std::string MissingIssueKey(int16_t record_number, char period);

// Appends IssueKey + code (+ tail) to the notes, unless the code is "j", "h",
// "k", "N", "R" or "u" and that very note is there already. "S" and "p" also finish the
// entry at hand (its state letter becomes a blank).
void NoteProblem(HistoryTask& task, char code, std::string_view tail = {});

// The note that ends a task with a negative error value: -3 "E", -6 "H", -5
// "Z", any other "C".
char NoteForErrorValue(int16_t error_value);
// The note (code and tail) for a failure that stopped the task: 61 "!",
// 71 "@", 72 "#", 57 "C", any other n "z" and n right-aligned in 3.
std::string NoteForFailure(int16_t code);

}  // namespace qm

#endif  // QM_HISTORY_HISTORY_NOTES_H_
