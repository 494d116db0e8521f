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

namespace qm {

inline constexpr char kNoteSymbol = 'S';          // the service does not know the symbol
inline constexpr char kNoteNoPricing = 'p';       // TICKVAULT has no pricing for it
inline constexpr char kNoteRequest = 'V';         // request refused, or range too long
inline constexpr char kNoteIncomplete = 'I';      // "THROUGH": no earlier history
inline constexpr char kNoteNoQuoteHistory = 'h';  // "TRY AGAIN"
inline constexpr char kNoteNoAverages = 'd';      // "try a" at "//QMA"
inline constexpr char kNoteNoFutures = 'f';       // "try a" at "//FUTURES"
inline constexpr char kNoteTechnical = 'T';       // "TECHNICAL DIF" twice
inline constexpr char kNoteNoEarlier = 'l';       // futures start after the from day
inline constexpr char kNoteListedNa = 'j';        // a TICKVAULT line "NA"
inline constexpr char kNoteNoTickvault = 't';     // TICKVAULT cannot be entered
inline constexpr char kNoteSplit = '*';
inline constexpr char kNoteBadFile = 'F';         // the issue or its file is missing or bad
inline constexpr char kNoteEsc = 'E';
inline constexpr char kNoteCarrierLost = 'H';
inline constexpr char kNoteTechnicalEnd = 'Z';
inline constexpr char kNoteCommunications = 'C';
inline constexpr char kNoteDiskFull = '!';
inline constexpr char kNoteWriteProtected = '@';
inline constexpr char kNoteMediaError = '#';
inline constexpr char kNoteOtherError = 'z';

// IssueKey for an issue record in an entry of period: the name without its
// trailing blanks, "_", the period letter, the type letter, blank-padded or
// cut to 10 characters ("IBM_DS    ").
std::string IssueKeyFor(const IssueRecord& issue, char period);
// The key of an entry whose issue record cannot be read: "#", the record
// number, "_", the period letter ("#214_D    ").
std::string MissingIssueKey(int16_t record_number, char period);

// Appends IssueKey + code (+ tail) to the notes, unless the code is "j", "h"
// or "k" and that very note is there already. "S" and "p" also finish the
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
