/*
 * Tries the locks of file_lock.h on real files with real processes: forked children hold, inherit
 * or lose a lock while the parent checks what it may take. Every test has a fresh temporary folder
 * of its own, so lock files of one test cannot disturb another. Children leave the checking to the
 * parent: they report by a byte through a pipe or by bits in their exit status. The tests of UUCP
 * lock files prepare content and age by hand and look at what is left on disk after each call.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"

namespace qm {
namespace {

// A file that is missing gives the same empty string as one without bytes, so tests that care
// about the difference ask exists() as well.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is closed at the end of the statement, so the bytes are in the file before
// Put returns; earlier content is cut off.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A pid that has surely ended: a child that exited and was collected.
pid_t EndedPid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of buffers that the child copied from the test
  // process.
  if (child == 0) ::_exit(0);
  int status;
  ::waitpid(child, &status, 0);
  return child;
}

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so pattern must be a writable string and afterwards
    // holds the folder's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "qmlockXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/qmlink.lock";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_, path_;
};

TEST_F(FileLockTest, ASecondLockIsRefusedAndNamesTheHolder) {
  int first = -1, second = -1;
  // Starts at -1, so the 0 expected after the first call shows that TakeFileLock sets holder on
  // success too.
  int32_t holder = -1;
  ASSERT_EQ(TakeFileLock(path_, first, holder), Lock::kTaken);
  EXPECT_EQ(holder, 0);
  EXPECT_EQ(Slurp(path_), std::to_string(::getpid()) + "\n");
  EXPECT_NE(::fcntl(first, F_GETFD) & FD_CLOEXEC, 0) << "a started command would keep the lock";
  // Another open of the file is another run, even in this process.
  EXPECT_EQ(TakeFileLock(path_, second, holder), Lock::kHeld);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(holder, ::getpid());
  ReleaseFileLock(first);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(TakeFileLock(path_, second, holder), Lock::kTaken);
  ReleaseFileLock(second);
  EXPECT_TRUE(std::filesystem::exists(path_)) << "the lock file stays between runs";
}

TEST_F(FileLockTest, AHolderKilledByKill9LeavesNoLock) {
  // The pipe orders the two processes: the parent's read blocks until the child has tried the
  // lock, so the parent cannot take it first.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = -1;
    int32_t holder = 0;
    const bool taken = TakeFileLock(path_, fd, holder) == Lock::kTaken;
    (void)!::write(ready[1], taken ? "y" : "n", 1);
    // The child never closes its descriptor or returns into the test; only the SIGKILL below ends
    // its hold.
    for (;;) ::pause();
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ASSERT_EQ(got, 'y');
  int fd = -1;
  int32_t holder = 0;
  EXPECT_EQ(TakeFileLock(path_, fd, holder), Lock::kHeld);
  EXPECT_EQ(holder, child);
  ::kill(child, SIGKILL);
  // Waiting comes before the next attempt because the lock falls only once the system has closed
  // the dead child's descriptors.
  int status;
  ::waitpid(child, &status, 0);
  // The file still names the killed holder; the lock went with it.
  EXPECT_EQ(LockFileHolder(path_), child);
  EXPECT_EQ(TakeFileLock(path_, fd, holder), Lock::kTaken);
  EXPECT_EQ(LockFileHolder(path_), ::getpid());
  ReleaseFileLock(fd);
  ::close(ready[0]);
  ::close(ready[1]);
}

// A menu program hands its lock to the program it starts: the child takes
// over the descriptor it inherited instead of being refused, and the lock
// stays with the parent's copy after the child ends.
TEST_F(FileLockTest, AnInheritedDescriptorIsTakenOverNotRefused) {
  int fd = -1;
  int32_t holder = 0;
  ASSERT_EQ(TakeFileLock(path_, fd, holder), Lock::kTaken);
  // This file exists and can be opened, so a refusal to adopt fd for it must come from comparing
  // the files, not from a missing path.
  const std::string other = dir_ + "/other.lock";
  Put(other, "");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int mine = -1;
    int32_t h = 0;
    // Each failed check sets a bit of its own, so the exit status tells them apart: 10 is 2 + 8,
    // meaning that -1 was adopted and the right descriptor was refused. The highest sum, 63, fits
    // the eight bits an exit status carries.
    int code = 0;
    if (AdoptFileLock(fd, other)) code |= 1;   // another file of the same kind
    if (AdoptFileLock(-1, path_)) code |= 2;
    if (TakeFileLock(path_, mine, h) != Lock::kHeld) code |= 4;  // a new open is another run
    if (!AdoptFileLock(fd, path_)) code |= 8;
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) code |= 16;
    if (LockFileHolder(path_) != ::getpid()) code |= 32;
    ::_exit(code);
  }
  int status;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks, as bits";
  EXPECT_EQ(LockFileHolder(path_), child) << "the taker-over names itself";
  int again = -1;
  // The file now names the child, which has ended, so the holder can only come from the fallback
  // to the system's list.
  EXPECT_EQ(TakeFileLock(path_, again, holder), Lock::kHeld);
  EXPECT_EQ(holder, ::getpid()) << "the system's list names the holder left";
  ReleaseFileLock(fd);
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeIsAnError) {
  struct Case {
    std::string path;
    int16_t code;
  } const cases[] = {
      {dir_ + "/missing/qmlink.lock", kErrPathNotFound},
      {dir_, kErrBadFileName},  // a folder
  };
  for (const Case& c : cases) {
    int fd = -1;
    int32_t holder = 0;
    try {
      TakeFileLock(c.path, fd, holder);
      // Reached only when TakeFileLock returns; a PlatformError jumps past it to the checks of
      // code and detail.
      ADD_FAILURE() << c.path << ": no error";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.code, c.code) << c.path;
      EXPECT_NE(e.detail.find(c.path), std::string::npos) << e.detail;
    }
    EXPECT_EQ(fd, -1);
  }
}

TEST_F(FileLockTest, HolderPidsAreReadInEitherForm) {
  // On a little-endian machine 4321 (0x10E1) is stored as the bytes E1 10 00 00, which are not
  // digits and so cannot pass for text.
  const int32_t binary = 4321;
  struct Case {
    std::string bytes;
    int32_t pid;
  } const cases[] = {
      {"1234\n", 1234},
      {"      1234\n", 1234},  // HDB UUCP, ten columns
      {"1234", 1234},          // four digits are text, not the binary form
      {std::string(reinterpret_cast<const char*>(&binary), 4), 4321},
      {"", 0},
      {"pid\n", 0},
      {"12ab\n", 0},
      {"99999999999\n", 0},  // no pid
  };
  // Text counts only as a whole: "12ab" gives 0, not 12, and 99999999999 is above 2147483647, the
  // largest int32_t.
  for (const Case& c : cases) {
    Put(path_, c.bytes);
    EXPECT_EQ(LockFileHolder(path_), c.pid) << "\"" << c.bytes << "\"";
  }
  EXPECT_EQ(LockFileHolder(dir_ + "/none"), 0);
}

TEST_F(FileLockTest, UucpLockFilesAreNamedAfterTheDevice) {
  // /dev/null is present on any Linux machine, so the link can be followed without a serial
  // device.
  const std::string link = dir_ + "/modem";
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  struct Case {
    std::string device, name;
  } const cases[] = {
      {"/dev/ttyS0", "LCK..ttyS0"},
      {"/dev/ttyUSB1", "LCK..ttyUSB1"},
      {"/dev/pts/3", "LCK..pts_3"},
      {link, "LCK..null"},  // two names of one device, one lock
  };
  for (const Case& c : cases) EXPECT_EQ(UucpLockPath("/var/lock", c.device), "/var/lock/" + c.name);
}

TEST_F(FileLockTest, AUucpLockFileNamesItsHolderAndStaleOnesAreReplaced) {
  const std::string lock = dir_ + "/LCK..ttyS9";
  char mine[16];
  // Ten columns, the line end and the closing zero take 12 of the 16 bytes; pid 1234 becomes six
  // blanks, "1234" and a line end.
  std::snprintf(mine, sizeof mine, "%10d\n", static_cast<int>(::getpid()));
  int32_t holder = -1;
  bool made = false;
  ASSERT_EQ(TakeUucpLock(lock, holder, made), Lock::kTaken);
  EXPECT_TRUE(made);
  EXPECT_EQ(Slurp(lock), mine);
  // Even the process that made the file is refused a second time, as the pid in it is alive.
  EXPECT_EQ(TakeUucpLock(lock, holder, made), Lock::kHeld);
  EXPECT_EQ(holder, ::getpid());
  ReleaseUucpLock(lock);
  EXPECT_FALSE(std::filesystem::exists(lock));

  const int32_t ended = EndedPid();
  // The parent process is alive but is not this one, so its file must survive both the attempt to
  // take it and the release.
  const int32_t living = ::getppid();
  struct Case {
    const char* what;
    std::string bytes;
    // Age decides only for a file that names nobody: the empty one is held while new and replaced
    // when old, whereas a living holder's stays held although it is old.
    bool old;  // changed a minute ago
    Lock lock;
    int32_t holder;
  } const cases[] = {
      {"a killed holder's", std::to_string(ended) + "\n", false, Lock::kTaken, 0},
      {"the old binary form", std::string(reinterpret_cast<const char*>(&ended), 4), false,
       Lock::kTaken, 0},
      {"a living holder's", "  " + std::to_string(living) + "\n", true, Lock::kHeld, living},
      {"one being written", "", false, Lock::kHeld, 0},
      {"one left unwritten", "", true, Lock::kTaken, 0},
  };
  for (const Case& c : cases) {
    Put(lock, c.bytes);
    if (c.old) {
      // Put leaves the current time on the file, so it is set back 60 seconds, well beyond the few
      // seconds allowed to a writer.
      const time_t then = ::time(nullptr) - 60;
      const utimbuf times{then, then};
      ::utime(lock.c_str(), &times);
    }
    EXPECT_EQ(TakeUucpLock(lock, holder, made), c.lock) << c.what;
    // holder keeps its value from case to case, so the 0 expected after the living holder's case
    // proves that it is set anew.
    EXPECT_EQ(holder, c.holder) << c.what;
    EXPECT_EQ(Slurp(lock), c.lock == Lock::kTaken ? std::string(mine) : c.bytes) << c.what;
    // Another's file is not this process's to remove.
    ReleaseUucpLock(lock);
    EXPECT_EQ(std::filesystem::exists(lock), c.lock == Lock::kHeld) << c.what;
  }
  // No temporary is left beside them.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().rfind("LTMP.", 0), std::string::npos) << e.path();
}

TEST_F(FileLockTest, AFolderThatTakesNoLockFileLeavesTheFlockAlone) {
  int32_t holder = -1;
  // Starts as true, so that the false expected below must have been written by the call.
  bool made = true;
  EXPECT_EQ(TakeUucpLock(dir_ + "/missing/LCK..ttyS0", holder, made), Lock::kTaken);
  EXPECT_FALSE(made);
  EXPECT_EQ(holder, 0);
}

}  // namespace
}  // namespace qm
