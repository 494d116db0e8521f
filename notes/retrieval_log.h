// The retrieval log autolog.dat, the one log of the program: what an automated
// run (nobody at the screen) leaves for the user to read later. Lines end with
// CR LF; the file lies in the current directory and is only ever appended to,
// opened on channel 1 and closed again within each call.
#ifndef QM_NOTES_RETRIEVAL_LOG_H_
#define QM_NOTES_RETRIEVAL_LOG_H_

#include <string>

#include "run/run.h"
#include "platform/errors.h"

namespace qm {

inline constexpr char kRetrievalLogPath[] = "autolog.dat";

// Appends "Retrieval notes...." and the entries of notes two to a line: key in
// columns 1-10 and note text from 12; the second key from column 43 (on the
// next line when the first note reaches past 42) and its note from 55. The
// problem form ("xx" and a message) appends the message as one note on the
// retrieval as a whole: 11 blanks, then the message. Failures go to the run
// driver's handler (counted on run.main_errors); after the first one the rest
// of the block is skipped and channel 1 is closed.
void AppendNotesBlock(Run& run, const std::string& notes);

// Appends the quote task's completion line: "Retrieval complete.", the time
// of day (hh:mm:ss) from column 40, two blanks, the date (mm-dd-yyyy).
// Failures go to handler; after the first one it skips the rest of the line
// and closes channel 1, so the caller's file channel is free again.
void AppendCompletionLine(Run& run, const Handler& handler);

// Appends a note about the run as a whole (a line that could not be opened),
// laid out as the completion line: title in columns 1-39, the time of day
// from column 40, two blanks, the date; then detail on a line of its own
// after two blanks. Failures go to the run driver's handler.
void AppendRunLine(Run& run, const std::string& title, const std::string& detail);

}  // namespace qm

#endif  // QM_NOTES_RETRIEVAL_LOG_H_
