// Notes whose text the tasks make at the moment a run goes wrong, for the
// cases a one-letter code cannot name: the stop signal that ended a task in
// place of an Esc nobody pressed, and a file the task could not write, with
// its path and the system's reason. Both tasks make them the same way; the
// notes screen, the retrieval log and hub read them as every other note.
#ifndef QM_NOTES_NOTE_TEXTS_H_
#define QM_NOTES_NOTE_TEXTS_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qm {

// "SIGTERM", "SIGINT", "SIGHUP", else "signal N".
std::string SignalName(int sig);

// "<Esc> pressed"; "stopped by SIGTERM" (SIGINT, SIGHUP) while a stop
// signal is ending the run: the Esc a task met then was the signal's, and a
// run stopped so (a time limit, Ctrl-C, a kill) is to be resumed, not one
// the user gave up.
std::string StopText(Platform& p);
// True while a stop signal is ending the run.
[[nodiscard]] inline bool StoppedBySignal(Platform& p) { return p.StopSignal() != 0; }

// An "x" entry: key cut or blank-padded to 10, "x", text with every CR and
// LF in it made a blank, then the CR that ends it.
std::string TextNote(std::string_view key, std::string_view text);

// The entry note under key for the Esc that ended a task: key and code "E",
// or the "x" note of StopText while a stop signal is ending the run.
std::string StopNote(Platform& p, std::string_view key);

// "cannot write " + detail, where detail is a failure's (the path and the
// system's reason, "history/IBM.SQD: Permission denied"); told on standard
// error as well, "qmlink: cannot write ...", since an automated run's user
// may read nothing else. An empty detail gives "".
std::string FileFailureText(Platform& p, const std::string& detail);

}  // namespace qm

#endif  // QM_NOTES_NOTE_TEXTS_H_
