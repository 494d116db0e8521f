/*
 * Signal handlers record their signal in sig_atomic_t notes, and ordinary code reads the notes
 * later through the query functions. Installing saves each previous disposition so that removing
 * can put it back.
 */
#include "platform/posix_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace qm {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;
volatile std::sig_atomic_t g_stop_count = 0;
volatile std::sig_atomic_t g_resized = 0;
bool g_installed = false;

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_saved_stop[3];
struct sigaction g_saved_winch;

extern "C" void NoteStop(int sig) {
  // The first signal is kept and later ones only raise the count: SIGINT followed by SIGTERM
  // leaves SIGINT and a count of 2.
  if (g_stop_signal == 0) g_stop_signal = sig;
  g_stop_count = g_stop_count + 1;
}
extern "C" void NoteResize(int) { g_resized = 1; }

void Install(int sig, void (*handler)(int), struct sigaction* saved) {
  ::sigaction(sig, nullptr, saved);
  // A signal ignored by whoever started us (nohup) stays ignored.
  if (saved->sa_handler == SIG_IGN) return;
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallSignalNotes() {
  // A second pass would save our own handlers as the previous ones, and removal would then restore
  // those.
  if (g_installed) return;
  for (int i = 0; i < 3; ++i) Install(kStopSignals[i], NoteStop, &g_saved_stop[i]);
  Install(SIGWINCH, NoteResize, &g_saved_winch);
  g_installed = true;
}

void RemoveSignalNotes() {
  if (!g_installed) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &g_saved_stop[i], nullptr);
  ::sigaction(SIGWINCH, &g_saved_winch, nullptr);
  g_installed = false;
}

int PendingStopSignal() { return g_stop_signal; }

int StopSignalCount() { return g_stop_count; }

bool TakeResizeNote() {
  if (g_resized == 0) return false;
  // Several resizes before this reset merge into one note.
  g_resized = 0;
  return true;
}

void DieBySignal(int sig) {
  ::signal(sig, SIG_DFL);
  // A blocked signal would stay pending after raise instead of ending the process.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  // Only when the signal's default action is to go on (it is not, for these).
  ::_exit(128 + sig);
}

}  // namespace qm
