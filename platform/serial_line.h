// The serial line of the real platform, in three kinds behind one face: a
// serial device set up with termios, a TCP connection ("tcp:HOST:PORT") and a
// command run on a pseudo-terminal ("exec:COMMAND", the way the tests and the
// service stand-in are reached). Bytes are read into a buffer as soon as they
// arrive and kept until the program reads them. A line whose far end goes
// away (end of file, a reset connection, a hung-up device) is dead: it
// delivers "NO CARRIER" CR LF once, as a modem would, and refuses sends. A
// device is locked while it is open, as terminal programs lock a port
// (file_lock.h), so that two programs never dial on one modem.
#ifndef QM_PLATFORM_SERIAL_LINE_H_
#define QM_PLATFORM_SERIAL_LINE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_lock.h"
#include "platform/line_settings.h"

namespace qm {

// Where the standard error of an exec: command goes.
enum class ChildErrors : int8_t {
  kInherit = 0,   // this program's standard error (a headless run's log)
  kDiscard = 1,   // /dev/null: it would scribble over the terminal screen
};

// Past this many unread bytes the line is no longer read; the far end is
// held back by the operating system's buffers and flow control, nothing is lost.
inline constexpr size_t kMaxUnreadBytes = 1 << 20;

// What a dead line delivers once, as a modem would.
inline constexpr std::string_view kNoCarrierBytes = "NO CARRIER\r\n";

// A send that cannot be completed in this time fails (the far end stalls).
inline constexpr int kSendTimeoutMs = 10000;
// Connecting a tcp: line gives up after this time.
inline constexpr int kConnectTimeoutMs = 10000;

class SerialLine {
 public:
  SerialLine() = default;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine() { Close(); }

  // Opens target: "tcp:HOST:PORT", "exec:COMMAND" or a device path, the
  // device set up from settings and locked: its UUCP lock file made in the
  // lock folder (when that takes one), then flock on it. Throws
  // PlatformError: kErrFileAlreadyOpen when open, kErrBadFileName for an
  // empty or malformed target, kErrDeviceUnavailable when it cannot be opened
  // or another program holds either lock (the detail says which, and its pid
  // when the lock file names one).
  void Open(const std::string& target, const LineSettings& settings, ChildErrors child_errors);
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  // True while the line has died and TakeDeathNote has not yet told of it.
  [[nodiscard]] bool Died() const { return dead_ && !death_noted_; }

  // The descriptor to wait on for input, -1 when there is nothing to wait
  // for (closed, dead, or the buffer full).
  [[nodiscard]] int WaitFd() const;

  // Reads whatever has arrived, without blocking. polled is the revents a
  // poll of WaitFd() has just reported, which spares asking the kernel
  // again; 0 when nobody has polled.
  void Collect(short polled = 0);
  [[nodiscard]] size_t Waiting() const { return received_.size(); }
  // Takes every waiting byte, each masked to 7 bits.
  std::string Take();

  // Sends all of bytes. Throws PlatformError(kErrDeviceIO) when the line is
  // closed or dead, or the send stalls for kSendTimeoutMs.
  void Send(std::string_view bytes);

  // True once after the line died, with DeathReason() in why and failed set
  // when the system reported an error (not just the far end going away). The "NO CARRIER" CR LF it delivers is the
  // end of what Take returned last.
  bool TakeDeathNote(std::string& why, bool& failed);
  // Why the line died ("" while it has not): the system's error text, or
  // that the far end hung up or the command ended.
  [[nodiscard]] std::string DeathReason() const;

  // Closes the line; an exec: command is ended and reaped, a device's locks
  // dropped. Unread bytes are dropped. Harmless when closed.
  void Close();

  // The folder of the devices' UUCP lock files (kUucpLockFolder until set);
  // "" for none, the flock alone.
  void UseLockFolder(std::string folder) { lock_folder_ = std::move(folder); }

 private:
  enum class Kind : int8_t { kDevice = 0, kTcp = 1, kExec = 2 };

  void OpenDevice(const std::string& path, const LineSettings& settings);
  void OpenTcp(const std::string& address);
  void OpenExec(const std::string& command, ChildErrors child_errors);
  void MarkDead(int err);
  void EndChild();

  int fd_ = -1;
  Kind kind_ = Kind::kDevice;
  bool dead_ = false;
  bool death_noted_ = false;  // TakeDeathNote has told of it
  int death_errno_ = 0;       // 0: the far end went away, no error
  pid_t child_ = -1;
  std::string received_;
  std::string lock_folder_ = kUucpLockFolder;
  std::string uucp_lock_;  // the UUCP lock file this line made, "" for none
};

}  // namespace qm

#endif  // QM_PLATFORM_SERIAL_LINE_H_
