// The signals the real platform answers: SIGTERM, SIGINT and SIGHUP ask the
// program to stop, SIGWINCH says the terminal changed size. The handlers only
// note the signal (nothing else is safe inside a handler); the platform looks
// at the notes on its next call and ends the run as Esc would (posix_platform.h);
// a second stop signal ends the process at once.
#ifndef QM_PLATFORM_POSIX_SIGNALS_H_
#define QM_PLATFORM_POSIX_SIGNALS_H_

namespace qm {

// Installs the handlers (without SA_RESTART, so that a blocking poll returns
// at once with EINTR). Calling it again while installed does nothing.
void InstallSignalNotes();
// Puts back the handlers that were in force before InstallSignalNotes.
void RemoveSignalNotes();

// The first stop signal that arrived, or 0.
int PendingStopSignal();
// How many stop signals have arrived.
int StopSignalCount();

// True once after each change of the terminal's size.
bool TakeResizeNote();

// Ends the process by sig with its default action (the handlers must be
// removed first). Does not return.
[[noreturn]] void DieBySignal(int sig);

}  // namespace qm

#endif  // QM_PLATFORM_POSIX_SIGNALS_H_
