// The platform on a real Linux machine. On a terminal the screen model is
// drawn with ncursesw and keys are decoded from the terminal's bytes; without
// one (headless) nothing is drawn and keys are read from standard input as raw
// bytes, so scripts can pipe them. The line is a serial device, a TCP
// connection or a command on a pseudo-terminal (serial_line.h); files are
// plain POSIX files (posix_files.h). Idle() blocks in poll() on the key and
// line descriptors, reading whatever arrives at once, so no wait spins.
//
// Keys. Headless keys from a terminal (standard input one, standard output
// not) are read raw: each as it is pressed, nothing echoed, Ctrl-C still a
// stop signal; the terminal's modes come back at Shutdown().
//
// Ending. Shutdown() gives the terminal back and ends an exec: command; the
// destructor and exit() call it too, and the main routine calls it before it
// prints a fatal report. SIGTERM, SIGINT and SIGHUP only leave a note (see
// posix_signals.h); from the next platform call on, the run is stopped as by
// Esc: every key read gives Esc and key input has ended, so that the wait at
// hand ends, the task saves what it must and the run hands back, with the
// terminal restored and the block written back by the main routine, which
// then ends the process by that signal (StopSignal). A second stop signal
// shuts down and ends the process at once.
//
// Locks. TakeLock flocks a lock file (file_lock.h) and holds it until the
// platform goes away: Shutdown keeps it, so that the block is written back
// under it, and the process's end drops it whatever ends the process. A
// descriptor inherited from the menu program that holds the same lock
// (QMLINK_LOCK_FD) is taken over instead of a second lock being refused.
#ifndef QM_PLATFORM_POSIX_PLATFORM_H_
#define QM_PLATFORM_POSIX_PLATFORM_H_

#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/posix_files.h"
#include "platform/serial_line.h"
#include "platform/terminal_screen.h"

namespace qm {

enum class Console : int8_t {
  kHeadless = 0,  // nothing drawn; keys as raw bytes from key_fd
  kTerminal = 1,  // ncursesw on standard input and output
};

struct PosixOptions {
  Console console = Console::kHeadless;
  // Where keys come from; -1 for none (key input has ended from the start).
  int key_fd = 0;
  // Where DumpScreen appends the screen's text; empty for nowhere.
  std::string screen_log_path;
  // Answer SIGTERM, SIGINT, SIGHUP and SIGWINCH; one platform at a time may.
  bool handle_signals = true;
  // No progress lines on standard error (QMLINK_QUIET).
  bool quiet = false;
  // A descriptor of a lock the menu program holds and hands over; -1 none.
  int inherited_lock_fd = -1;
  // Where devices' UUCP lock files are made; "" for none (serial_line.h).
  std::string serial_lock_folder = kUucpLockFolder;
};

class PosixPlatform : public Platform {
 public:
  // Starts the console as asked; a terminal that curses cannot drive leaves
  // the platform headless.
  explicit PosixPlatform(const PosixOptions& options);
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;
  ~PosixPlatform() override;

  // Gives the terminal back (endwin), closes the line and the screen log and
  // removes the signal handlers; the lock stays. Afterwards the platform is
  // headless. Safe to call more than once.
  void Shutdown();
  // Opens path for DumpScreen to append to ("" for none); a file that cannot
  // be opened is named on standard error and left out.
  void OpenScreenLog(const std::string& path);
  [[nodiscard]] bool OnTerminal() const { return terminal_.active(); }
  // The stop signal that is ending the run, or 0.
  int StopSignal() override {
    CheckSignals();
    return stop_signal_;
  }

  void Present() override;
  // Errors go to standard error at once when headless, and after the
  // terminal is given back otherwise (they would scribble over the screen);
  // progress only when headless and not quiet.
  void Tell(Notice notice, const std::string& line) override;
  std::string ReadKey() override;
  bool KeysEnded() override;
  void Tone(int hz, int ticks) override;
  double Clock() override;
  std::string DateText() override;
  std::string TimeText() override;
  void Idle(double seconds, Wake wake) override;
  void OpenLine(const LineSettings& settings) override;
  bool LineIsOpen() override { return line_.IsOpen(); }
  int32_t LineWaiting() override;
  std::string LineRead() override;
  void LineSend(std::string_view bytes) override;
  void CloseLine() override;
  int FileOpen(const std::string& path, FileAccess access) override;
  std::string FileReadAt(int handle, int64_t pos, size_t len) override;
  void FileWriteAt(int handle, int64_t pos, std::string_view bytes) override;
  int64_t FileSize(int handle) override;
  void FileClose(int handle) override;
  void FileRemove(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  void FileTruncate(int handle, int64_t length) override;
  void FileSync(int handle) override;
  void FileRename(const std::string& from, const std::string& to) override;
  Lock TakeLock(const std::string& path, int32_t& holder) override;

 private:
  // Acts on a stop signal that has arrived (does not return then) and on a
  // change of the terminal's size.
  void CheckSignals();
  // On a terminal smaller than 80x25, shows why nothing is drawn and waits
  // until it is made large enough, Esc is pressed or key input ends.
  void AwaitRoomyTerminal();
  // Reads the keys that have arrived, without blocking.
  void CollectKeys();
  // Settles an unfinished escape sequence whose wait is over.
  void SettleEscape(double now);
  [[nodiscard]] bool InputWaiting() const {
    return decoder_.HasKey() || esc_after_wait_ || line_.Waiting() > 0;
  }
  // Tells once per opened line that it failed, naming it.
  void LineFailed(const std::string& why);

  // A terminal that brings keys to a headless run (standard output
  // redirected) gives each key as it is pressed and echoes nothing, as the
  // screen's does; Shutdown puts its modes back.
  void MakeKeysRaw();
  void RestoreKeys();

  TerminalScreen terminal_;
  KeyDecoder decoder_;
  int key_fd_ = -1;           // -1 once key input has ended
  int raw_keys_fd_ = -1;      // the terminal made raw, while it is
  termios saved_keys_{};      // its modes before
  double escape_deadline_ = 0;  // monotonic seconds
  SerialLine line_;
  std::string line_target_;  // where the open line leads (LineTarget)
  bool line_failure_told_ = false;
  PosixFiles files_;
  bool signals_ = false;
  bool quiet_ = false;
  bool esc_after_wait_ = false;  // Esc ended AwaitRoomyTerminal; ReadKey gives it
  std::vector<std::string> held_errors_;  // told while the terminal was ours
  int stop_signal_ = 0;
  // Set when the stop is noted, so that the Idle at hand returns and its
  // caller reads the Esc.
  bool stop_news_ = false;
  int inherited_lock_fd_ = -1;
  int lock_fd_ = -1;        // the lock TakeLock took, -1 none
  std::string lock_path_;
  double day_start_ = 0;   // local seconds since midnight when made
  double mono_start_ = 0;  // monotonic seconds when made
};

// True when standard input and output are both a terminal.
bool HasTerminal();

// The platform of a run: on the terminal when there is one, keys from
// standard input, the lock descriptor QMLINK_LOCK_FD names (the variable is
// then removed, so that no command of the run sees it). The caller opens the
// screen log (QMLINK_SCREEN) once the run may write. Standard input,
// output and error that are closed are first pointed at /dev/null, so that no
// file or line takes their numbers.
std::unique_ptr<PosixPlatform> MakePosixPlatform();

}  // namespace qm

#endif  // QM_PLATFORM_POSIX_PLATFORM_H_
