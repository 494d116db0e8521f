// Exclusive locks of the real platform, as terminal programs take them: a
// lock file locked with flock(2) for a package, and for a serial device both
// flock on the opened device and an HDB UUCP lock file in /var/lock
// (LCK..ttyS0 holding the pid in ASCII), which is what older programs look for.
//
// A flock belongs to the open file description: it lasts while any descriptor
// of it is open (a child that inherits one shares it) and the system drops it
// when the last one closes, a kill -9 included. So a flock is never stale; its
// file stays for good (removing it would let a later run lock a new file
// while a holder of the old one still runs) and only names the pid of the
// process that took the lock last, for the message of the one refused. A
// UUCP lock file outlives a killed holder: one that names a process that has
// ended is stale and is replaced.
#ifndef QM_PLATFORM_FILE_LOCK_H_
#define QM_PLATFORM_FILE_LOCK_H_

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qm {

// The variable through which a menu program that holds a package's lock
// names the descriptor of it that the started program inherits.
inline constexpr const char* kInheritedLockVariable = "QMLINK_LOCK_FD";

// Where UUCP lock files of serial devices live.
inline constexpr const char* kUucpLockFolder = "/var/lock";

// True when process pid runs (it may be another user's); a zombie has ended.
[[nodiscard]] bool ProcessLives(int32_t pid);

// flock(fd, LOCK_EX | LOCK_NB) across interruptions: 0 when locked, else the
// errno (EWOULDBLOCK: another open file description holds it).
int FlockNow(int fd);

// Opens path (created when missing) and locks it without waiting. kTaken:
// fd is the lock's descriptor, close-on-exec, and the file names this
// process. kHeld: fd is -1 and holder the living pid the file names, else
// the one the system lists, else 0. Throws PlatformError
// (FileError's codes) when the file cannot be opened or locked.
Lock TakeFileLock(const std::string& path, int& fd, int32_t& holder);

// Takes over the lock on inherited descriptor fd: true when fd is open on
// the file at path (the same file, not only its name) and its lock is now
// this process's; fd is then made close-on-exec, so that no command this
// process starts keeps the lock, and the file names this process. False,
// fd left alone, otherwise.
[[nodiscard]] bool AdoptFileLock(int fd, const std::string& path);

// The pid the lock file at path names; 0 when it names none or cannot be
// read. Reads the ASCII form with leading blanks and the old 4-byte form.
int32_t LockFileHolder(const std::string& path);

// The pid the system lists (/proc/locks) as holding a flock on the file
// that fd is open on; 0 when none is listed.
int32_t FlockHolder(int fd);

// Closes fd, which drops its lock unless another descriptor shares it;
// fd becomes -1. Harmless for -1.
void ReleaseFileLock(int& fd);

// The UUCP lock file of device in folder: "LCK.." and the device's path
// without "/dev/", each further "/" as "_" (LCK..ttyS0, LCK..pts_3). A
// symbolic link (/dev/serial/by-id/...) is followed first, so that two names
// of one device share one lock.
std::string UucpLockPath(const std::string& folder, const std::string& device);

// Makes the UUCP lock file at lock_path naming this process: the pid in ten
// columns and a line end, written beside it and linked into place so that
// nobody reads it half written. A file there that names a process that has
// ended, or names none and is older than a few seconds, is stale and is
// replaced. kHeld with the holder's pid (0 when it names none yet) when a
// living process holds it. When the folder is missing or takes no file of
// this user, kTaken with made false: the flock on the device still guards it.
Lock TakeUucpLock(const std::string& lock_path, int32_t& holder, bool& made);

// Removes the UUCP lock file at lock_path when it names this process.
void ReleaseUucpLock(const std::string& lock_path);

}  // namespace qm

#endif  // QM_PLATFORM_FILE_LOCK_H_
