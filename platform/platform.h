// The one seam between the program and the machine: screen, keyboard, tone,
// clock, serial line and files. PosixPlatform (posix_platform.h) runs on a real
// terminal or headless with a real line; FakePlatform (fake_platform.h) runs
// every test on scripted keys, a scripted line peer and a virtual clock.
//
// Principles of operation. The program is single-threaded and never blocks in
// a read: it asks how many line bytes wait, reads them all, reads a key without
// waiting, and looks at the clock. Between such rounds it calls Idle(), which
// blocks in the operating system until a key or line bytes arrive or the time
// is up, so no wait ever spins. Failures of the machine are thrown once, at this
// seam, as PlatformError with the program's numeric codes (errors.h); the
// routines catch them through the handlers they arm (RunStep).
#ifndef QM_PLATFORM_PLATFORM_H_
#define QM_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/line_settings.h"
#include "platform/screen.h"

namespace qm {

// The Esc key as ReadKey gives it: every wait ends on it, and a platform that
// is stopping gives it to every read.
inline const std::string kEsc = "\x1b";

// How Idle() may end early.
enum class Wake : int8_t {
  kOnInput = 0,  // a key or line bytes arrived (or were already waiting)
  kTimeOnly = 1,  // only the time; arriving input is collected meanwhile
  // A key arrived or key input ended; line bytes are collected meanwhile, so
  // that a wait for the user does not spin while the service keeps talking.
  kOnKey = 2,
};

// What the program tells the user beside the screen (Platform::Tell).
enum class Notice : int8_t {
  kError = 0,     // a failure that names its cause: always told
  kProgress = 1,  // how far a headless run has come
};

class LineTrace;

// How a file is opened at the primitive level (files.h builds channels on it).
enum class FileAccess : int8_t {
  kRead = 0,    // must exist
  kWrite = 1,   // created or emptied
  kAppend = 2,  // created when missing, written at the end
  kUpdate = 3,  // read and write, created when missing
};

// How Platform::TakeLock ended.
enum class Lock : int8_t {
  kTaken = 0,  // the program holds it now
  kHeld = 1,   // another process holds it
};

// The state of one file channel (files.h); kept here so that every platform
// carries its own channels.
struct FileChannel {
  int handle = -1;  // -1 when the channel is closed
  int8_t mode = 0;
  int32_t record_length = 0;
  int64_t position = 0;   // next byte to read or write
  int32_t column = 1;     // output column of the current text line
  std::string path;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The screen every routine draws on; Present() shows it to the user.
  Screen screen;
  // Failure handling switched off after too many counted failures (errors.h).
  ErrorState errors;
  // When set, DumpScreen() appends the screen's text here (QMLINK_SCREEN).
  std::FILE* screen_log = nullptr;
  // Channels 0-4; 2 is the serial line and stays unused here.
  FileChannel channels[5];
  // The line trace (line_trace.h) when the run is traced; errors.trace is the
  // same (AttachTrace sets both).
  LineTrace* trace = nullptr;
  // What Tell was given, on a platform that shows nothing beside the screen.
  std::vector<std::string> told;
  // Why the line failed during the run (the system's error text, named
  // with the line), or "" while it has not.
  std::string line_failure;

  // Tells the user one line beside the screen (standard error on the real
  // platform, where progress is told only in a headless run). The line goes
  // into the trace too (TellUser).
  virtual void Tell(Notice notice, const std::string& line) {
    (void)notice;
    told.push_back(line);
  }

  // Shows the screen model on the terminal when it changed; no-op headless.
  virtual void Present() = 0;

  // Keyboard. ReadKey returns "" when no key waits, else the key's text: one
  // character for an ordinary key, code 0 and the scan code for an extended one.
  virtual std::string ReadKey() = 0;
  // True once key input has ended for good (standard input closed); waits for
  // a key then take their safe answer instead of hanging.
  virtual bool KeysEnded() = 0;
  // The stop signal (SIGTERM, SIGINT, SIGHUP) that is ending the run, or 0.
  // While one is, every key read gives Esc: a task that meets that Esc names
  // the signal in its note instead of the key nobody pressed.
  virtual int StopSignal() { return 0; }

  // Sounds a tone of hz for ticks clock ticks (18.2 a second), or not at all.
  virtual void Tone(int hz, int ticks) = 0;

  // Clock: seconds since midnight; the date as "mm-dd-yyyy", the time as
  // "hh:mm:ss".
  virtual double Clock() = 0;
  virtual std::string DateText() = 0;
  virtual std::string TimeText() = 0;

  // Blocks for at most seconds (0 returns at once after collecting input).
  // With Wake::kOnInput it returns as soon as a key or line bytes are waiting.
  virtual void Idle(double seconds, Wake wake) = 0;

  // Serial line, file channel 2. OpenLine throws PlatformError: kErrDeviceUnavailable
  // or kErrBadFileName when the line cannot be opened, kErrFileAlreadyOpen when
  // it is open already.
  virtual void OpenLine(const LineSettings& settings) = 0;
  virtual bool LineIsOpen() = 0;
  // Bytes received and not yet read. A tcp or exec line whose peer has gone
  // delivers "NO CARRIER" CR LF once, as a modem would. Bytes that arrive
  // while some are still unread may wait for the next Idle to be counted.
  virtual int32_t LineWaiting() = 0;
  // All bytes waiting, each masked to 7 bits (with the same proviso).
  virtual std::string LineRead() = 0;
  // Throws PlatformError(kErrDeviceIO) on a line that is closed or dead.
  virtual void LineSend(std::string_view bytes) = 0;
  // Harmless when the line is not open.
  virtual void CloseLine() = 0;

  // File primitives under the channels of files.h; all throw PlatformError.
  virtual int FileOpen(const std::string& path, FileAccess access) = 0;
  virtual std::string FileReadAt(int handle, int64_t pos, size_t len) = 0;
  virtual void FileWriteAt(int handle, int64_t pos, std::string_view bytes) = 0;
  virtual int64_t FileSize(int handle) = 0;
  virtual void FileClose(int handle) = 0;
  virtual void FileRemove(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Cuts or extends (with zero bytes) an open file to length bytes.
  virtual void FileTruncate(int handle, int64_t length) = 0;
  // Returns once what was written to the open file is on the disk.
  virtual void FileSync(int handle) = 0;
  // Renames from to to in one step, replacing to; a reader sees the old file
  // or the new one, never a mix, and the new name lasts a crash.
  virtual void FileRename(const std::string& from, const std::string& to) = 0;

  // An exclusive lock on the file at path (created when missing), held until
  // the program ends: taken at once or not at all, never waited for. kHeld
  // sets holder to the pid of the process that holds it, 0 when that cannot
  // be told. Throws PlatformError when the lock file cannot be made. A
  // platform holds one lock: a second call for its path is kTaken, for
  // another path kErrFileAlreadyOpen.
  virtual Lock TakeLock(const std::string& path, int32_t& holder) = 0;
};

// Seconds from start to now on the seconds-since-midnight clock, across one
// midnight: a wait that began before midnight keeps counting after it.
double Elapsed(double start, double now);
double ElapsedSince(Platform& p, double start);

// Points p.trace and p.errors.trace at trace (null: off).
void AttachTrace(Platform& p, LineTrace* trace);

// Tells line to the user (Platform::Tell) and writes it into the trace.
void TellUser(Platform& p, Notice notice, const std::string& line);

// Appends the screen's 25 rows and a form-feed line to p.screen_log, if set.
void DumpScreen(Platform& p);

}  // namespace qm

#endif  // QM_PLATFORM_PLATFORM_H_
