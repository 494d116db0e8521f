// The signals the real platform answers: SIGTERM, SIGINT and SIGHUP ask the
// program to stop, SIGWINCH says the terminal changed size. The handlers only
// note the signal (nothing else is safe inside a handler); the platform looks
// at the notes on its next call, restores the terminal and ends the process
// by the same signal, so that whoever started it sees how it ended.
#ifndef QM_PLATFORM_POSIX_SIGNALS_H_
#define QM_PLATFORM_POSIX_SIGNALS_H_

namespace qm {

// Installs the handlers (without SA_RESTART, so that a blocking poll returns
// at once with EINTR). Calling it again while installed does nothing.
void InstallSignalNotes();
// Puts back the handlers that were in force before InstallSignalNotes.
void RemoveSignalNotes();

// The stop signal that arrived and is not yet acted on, or 0.
int PendingStopSignal();

// True once after each change of the terminal's size.
bool TakeResizeNote();

// Ends the process by sig with its default action (the handlers must be
// removed first). Does not return.
[[noreturn]] void DieBySignal(int sig);

}  // namespace qm

#endif  // QM_PLATFORM_POSIX_SIGNALS_H_
