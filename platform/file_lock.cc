#include "platform/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/posix_files.h"

namespace qm {

namespace {

// A refused caller reads the holder's pid this often, a little apart: the
// holder writes it just after it took the lock.
constexpr int kHolderReads = 20;
constexpr long kHolderReadPauseNs = 5'000'000;
// A UUCP lock file that names no pid yet is being written by its holder for
// this long at most (programs that write it in place); older, it is stale.
constexpr time_t kUnwrittenSeconds = 10;
// Rounds of TakeUucpLock lost to another program that made the file first.
constexpr int kUucpRounds = 3;

void Pause() {
  timespec ts{0, kHolderReadPauseNs};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char buf[64];
  in.read(buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(in.gcount()));
}

// The pid of a lock file's bytes: decimal after blanks (HDB UUCP, ten
// columns), or the 4 bytes of an int of the old binary form, told from four
// characters of text by its last byte: pids stay below 2^22, so the high
// byte of one is 0, which no text has.
int32_t PidOf(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  int64_t pid = 0;
  size_t digits = 0;
  for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && pid <= INT32_MAX; ++at, ++digits)
    pid = pid * 10 + (bytes[at] - '0');
  const bool text_ends = at == bytes.size() || bytes[at] == '\n';
  if (digits > 0 && text_ends && pid <= INT32_MAX) return static_cast<int32_t>(pid);
  if (bytes.size() == 4 && bytes[3] == '\0') {
    int32_t binary;
    std::memcpy(&binary, bytes.data(), sizeof binary);
    return binary > 0 ? binary : 0;
  }
  return 0;
}

// Writes this process's pid into the lock file on fd, replacing what it held.
// A failure leaves an older pid for a refused caller to name; the lock holds
// all the same.
void NameHolder(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  if (::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
    (void)::ftruncate(fd, static_cast<off_t>(text.size()));
}

// The living holder a lock file names, waiting a little for one to be written.
int32_t LivingHolder(const std::string& path) {
  for (int i = 0; i < kHolderReads; ++i) {
    const int32_t pid = LockFileHolder(path);
    if (pid > 0 && ProcessLives(pid)) return pid;
    Pause();
  }
  return 0;
}

bool RecentlyChanged(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && ::time(nullptr) - st.st_mtime < kUnwrittenSeconds;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int FlockNow(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

bool ProcessLives(int32_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // A zombie has ended: its parent has only not yet collected it.
  char state = 0;
  const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  if (const size_t paren = stat.rfind(')'); paren != std::string::npos && paren + 2 < stat.size())
    state = stat[paren + 2];
  return state != 'Z';
}

Lock TakeFileLock(const std::string& path, int& fd, int32_t& holder) {
  fd = -1;
  holder = 0;
  if (path.find('\0') != std::string::npos) throw FileError(EINVAL, path.substr(0, path.find('\0')));
  int f;
  do {
    f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (f < 0 && errno == EINTR);
  if (f < 0) throw FileError(errno, path);
  if (const int err = FlockNow(f); err != 0) {
    if (err == EWOULDBLOCK) {
      holder = LivingHolder(path);
      // A holder that wrote no pid, as the system knows it.
      if (holder == 0) holder = FlockHolder(f);
    }
    ::close(f);
    if (err != EWOULDBLOCK) throw FileError(err, path);
    return Lock::kHeld;
  }
  NameHolder(f);
  fd = f;
  return Lock::kTaken;
}

bool AdoptFileLock(int fd, const std::string& path) {
  if (fd < 0) return false;
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || !S_ISREG(held.st_mode) ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    return false;
  // On the description that holds the lock this only confirms it.
  if (FlockNow(fd) != 0) return false;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  NameHolder(fd);
  return true;
}

int32_t LockFileHolder(const std::string& path) { return PidOf(ReadSmallFile(path)); }

int32_t FlockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  // "1: FLOCK  ADVISORY  WRITE 2837 08:01:1234567 0 EOF": the device in hex.
  char want[64];
  std::snprintf(want, sizeof want, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    char kind[16], file[64];
    int pid = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %d %63s", kind, &pid, file) != 3) continue;
    if (std::strcmp(kind, "FLOCK") == 0 && std::strcmp(file, want) == 0)
      return pid;
  }
  return 0;
}

void ReleaseFileLock(int& fd) {
  if (fd < 0) return;
  ::close(fd);
  fd = -1;
}

std::string UucpLockPath(const std::string& folder, const std::string& device) {
  std::string path = device;
  if (char* resolved = ::realpath(device.c_str(), nullptr); resolved != nullptr) {
    path = resolved;
    std::free(resolved);
  }
  if (path.rfind("/dev/", 0) == 0) {
    path.erase(0, 5);
  } else if (!path.empty() && path[0] == '/') {
    path.erase(0, 1);
  }
  for (char& c : path) {
    if (c == '/') c = '_';
  }
  return folder + "/LCK.." + path;
}

Lock TakeUucpLock(const std::string& lock_path, int32_t& holder, bool& made) {
  holder = 0;
  made = false;
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  for (int round = 0; round < kUucpRounds; ++round) {
    std::string tmp = FolderOf(lock_path) + "/LTMP.XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return Lock::kTaken;  // no folder, or not this user's to write in
    const size_t len = std::strlen(text);
    const bool written = ::fchmod(fd, 0644) == 0 &&
                         ::write(fd, text, len) == static_cast<ssize_t>(len);
    ::close(fd);
    const int linked = written ? ::link(tmp.c_str(), lock_path.c_str()) : -1;
    const int err = errno;
    ::unlink(tmp.c_str());
    if (linked == 0) {
      made = true;
      return Lock::kTaken;
    }
    if (!written || err != EEXIST) return Lock::kTaken;
    // One is there: its holder lives, it is being written, or it is stale.
    const int32_t pid = LockFileHolder(lock_path);
    if (pid > 0 && ProcessLives(pid)) {
      holder = pid;
      return Lock::kHeld;
    }
    if (pid <= 0 && RecentlyChanged(lock_path)) return Lock::kHeld;
    // A stale file that is not this user's to remove is left; the flock on
    // the device guards it.
    if (::unlink(lock_path.c_str()) != 0 && errno != ENOENT) return Lock::kTaken;
  }
  holder = LockFileHolder(lock_path);
  return Lock::kHeld;
}

void ReleaseUucpLock(const std::string& lock_path) {
  if (LockFileHolder(lock_path) == ::getpid()) ::unlink(lock_path.c_str());
}

}  // namespace qm
