// The retrieval notes screen of an interactive run: the notes two to a line,
// a page at a time, with <Home>, <PgDn>, the screens that explain each kind
// of note, and <Esc> back to the run driver; or, for a retrieval that failed
// as a whole, its one message. Every key is read with WaitKey.
#ifndef QM_NOTES_NOTES_SCREEN_H_
#define QM_NOTES_NOTES_SCREEN_H_

#include <string>

#include "run/run.h"

namespace qm {

// Shows notes (non-empty, TaskRecord without its first character) until the
// user presses shared.EscKey; in the problem form shows the message, waits for
// any key and sets shared.AbortMark to "abort". <Home> and <PgDn> are
// shared.RestartKey and shared.NextPageKey, taken only while the footer offers
// them; "E" shows the explanations and starts the notes again from the first
// entry. Returns, as after Esc, once key input has ended.
void ShowNotesScreen(Run& run, const std::string& notes);

}  // namespace qm

#endif  // QM_NOTES_NOTES_SCREEN_H_
