// The note codes the tasks hand back under an issue's key and the retrieval
// notes decode (notes/retrieval_notes.cc gives each its text). One set for
// every task: the same failure is the same letter whichever task met it.
#ifndef QM_RUN_NOTE_CODES_H_
#define QM_RUN_NOTE_CODES_H_

namespace qm {

inline constexpr char kNoteDiskFull = '!';
inline constexpr char kNoteMediaError = '#';
inline constexpr char kNoteWriteProtected = '@';
inline constexpr char kNoteNoTickvault = 't';     // TICKVAULT cannot be entered
inline constexpr char kNoteListedNa = 'j';        // a TICKVAULT line "NA"
inline constexpr char kNoteNotTraded = 'k';          // the current quotes' word
inline constexpr char kNoteNotTradedHistory = 'N';   // the history's word for the same
inline constexpr char kNoteNoAverages = 'd';      // "//QMA" not available
inline constexpr char kNoteNoQuoteHistory = 'h';  // "//PV" not available ("TRY AGAIN")
inline constexpr char kNoteNoFutures = 'f';       // "//FUTURES" not available
inline constexpr char kNoteEsc = 'E';
inline constexpr char kNoteCommunications = 'C';
inline constexpr char kNoteSymbolInError = 'S';   // the service does not know the symbol
inline constexpr char kNoteNoPricing = 'p';
inline constexpr char kNoteBadFile = 'F';         // the issue or its file is missing or bad
inline constexpr char kNoteRequestProblem = 'V';  // request refused, or range too long
inline constexpr char kNoteIncomplete = 'I';      // "THROUGH": no earlier history
inline constexpr char kNoteCarrierLost = 'H';
inline constexpr char kNoteNoEarlier = 'l';       // futures start after the from day
inline constexpr char kNoteBasisUnknown = 'A';    // stored prices on a split basis not to be told
inline constexpr char kNoteSplitsUnknown = 'u';   // days older than the quote history tells splits of
inline constexpr char kNoteFileShared = 'D';      // the PriceFile name is another issue's
inline constexpr char kNoteImplausible = 'R';     // a line that cannot be a market day's, left out
// Codes with a tail: "*" a split (21 characters), "z" any other failure (its
// number, 3 characters), "x" free text up to CR.
inline constexpr char kNoteSplit = '*';
inline constexpr char kNoteOtherError = 'z';
inline constexpr char kNoteText = 'x';
// Written by the history task, decoded as an unknown problem.
inline constexpr char kNoteTechnical = 'T';       // "TECHNICAL DIF" twice
inline constexpr char kNoteTechnicalEnd = 'Z';    // the task ended by a technical failure

}  // namespace qm

#endif  // QM_RUN_NOTE_CODES_H_
