/*
 * Runs the file primitives and the channel functions above them on real files through a headless
 * PosixPlatform. Each test gets its own temporary folder, and content is mostly checked through
 * plain streams, apart from the code that wrote it. Failures are provoked for real, from a missing
 * folder to a full device, and the code of the PlatformError is compared. What belongs to the
 * whole process is handled with care: the descriptor limit is put back, and the change of user
 * happens in a child.
 */
#include "platform/posix_files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/files.h"
#include "platform/posix_platform.h"

namespace qm {
namespace {

PosixOptions Quiet() {
  PosixOptions o;
  o.console = Console::kHeadless;
  // -1 is never an open descriptor, so the platform cannot take keys from the input of the test
  // run.
  o.key_fd = -1;
  o.handle_signals = false;
  return o;
}

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qmfilesXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // mkdtemp has replaced the six X's in the buffer itself, so pattern now holds the real name of
    // the folder.
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // A test may leave a folder without write permission, as "ro" with mode 0555, and a user other
    // than root cannot remove entries from such a folder. The owner's rights are therefore
    // restored before remove_all, on dir_ first because the walk has to read it.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  void Make(const std::string& name, const std::string& data) const {
    // The stream is a temporary that closes at the end of this statement, so the data is in the
    // file before Make returns.
    std::ofstream(Path(name), std::ios::binary) << data;
  }

  // The code FileOpen throws for path, or 0 when it opens.
  int16_t OpenCode(const std::string& path, FileAccess access) {
    try {
      // Closing in the same expression leaves no handle behind. A successful open still has its
      // effect: kWrite and kAppend create a missing file.
      p_.FileClose(p_.FileOpen(path, access));
      return 0;
    } catch (const PlatformError& e) {
      EXPECT_NE(e.detail.find(path), std::string::npos) << e.detail;
      return e.code;
    }
  }

  std::string dir_;
  // The test framework builds a new fixture object for each test, so open channels and handles do
  // not carry over from one to the next.
  PosixPlatform p_{Quiet()};
};

TEST_F(PosixFilesTest, OpenFailuresHaveTheProgramsCodes) {
  Make("file", "x");
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0777), 0);
  struct Case {
    std::string path;
    FileAccess access;
    int16_t code;
  };
  // The first two cases both fail with ENOENT and differ only in whether the folder exists. The
  // folder "sub" is refused in two ways: for writing by open itself, for reading only by the fstat
  // check after an open that succeeded. A name of 300 bytes exceeds the usual limit of 255.
  const std::vector<Case> cases = {
      {Path("missing"), FileAccess::kRead, kErrFileNotFound},
      {Path("nodir/missing"), FileAccess::kRead, kErrPathNotFound},
      {Path("nodir/new"), FileAccess::kWrite, kErrPathNotFound},
      {Path("file/below"), FileAccess::kUpdate, kErrPathNotFound},  // through a file
      {Path("sub"), FileAccess::kWrite, kErrBadFileName},
      {Path("sub"), FileAccess::kRead, kErrBadFileName},
      {Path(std::string(300, 'n')), FileAccess::kWrite, kErrBadFileName},
      {Path("file"), FileAccess::kRead, 0},
      {Path("new"), FileAccess::kAppend, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpenCode(c.path, c.access), c.code) << c.path << " access " << int(c.access);
}

TEST_F(PosixFilesTest, APathHoldingANulByteIsABadName) {
  // Read up to the NUL, the path would name this file.
  Make("file", "x");
  // The NUL goes in as a one-character string because a "\0" literal would be taken as an empty C
  // string and add nothing.
  const std::string path = Path("file") + std::string(1, '\0') + "/../other";
  for (FileAccess access : {FileAccess::kRead, FileAccess::kWrite, FileAccess::kUpdate}) {
    try {
      p_.FileClose(p_.FileOpen(path, access));
      ADD_FAILURE() << "opened, access " << int(access);
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.code, kErrBadFileName);
    }
  }
  EXPECT_FALSE(p_.FileExists(path));
  EXPECT_THROW(p_.FileRemove(path), PlatformError);
  EXPECT_THROW(p_.FileRename(path, Path("moved")), PlatformError);
  // The file still being there shows that neither the remove nor the rename acted on the part of
  // the path before the NUL.
  EXPECT_TRUE(PosixFiles::Exists(Path("file")));
}

TEST_F(PosixFilesTest, WritingToAFullDiskIsDiskFull) {
  if (!PosixFiles::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // This device opens normally and fails each write with ENOSPC, so the error comes from
  // FileWriteAt and the handle is still open and has to be closed afterwards.
  const int h = p_.FileOpen("/dev/full", FileAccess::kWrite);
  try {
    p_.FileWriteAt(h, 0, "data");
    ADD_FAILURE() << "write to /dev/full succeeded";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrDiskFull);
    EXPECT_NE(e.detail.find("/dev/full"), std::string::npos) << e.detail;
  }
  p_.FileClose(h);
}

TEST_F(PosixFilesTest, AFileInAReadOnlyDirectoryIsRefused) {
  ASSERT_EQ(::mkdir(Path("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(Path("ro").c_str(), 0555), 0);  // whatever the umask
  if (::geteuid() != 0) {
    EXPECT_EQ(OpenCode(Path("ro/new"), FileAccess::kWrite), kErrPermission);
    return;
  }
  // Root may write anywhere; the check runs in a child that is nobody.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  // mkdtemp makes its folder with mode 0700, so without the 0755 set above the child could not
  // even reach "ro" and the refusal would prove nothing about it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child answers through its exit status: 0 when the open succeeded, 1 when it could not
  // change user, otherwise the failure code. It leaves by _exit so that it runs none of the
  // cleanup and reporting that belongs to the parent.
  if (child == 0) {
    // The group has to change first: once the user is no longer root, the process may not change
    // its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    PosixFiles files;
    try {
      files.Open(Path("ro/new"), FileAccess::kWrite);
      ::_exit(0);
    } catch (const PlatformError& e) {
      ::_exit(e.code);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 1) GTEST_SKIP() << "cannot become nobody here";
  EXPECT_EQ(WEXITSTATUS(status), kErrPermission);
}

TEST_F(PosixFilesTest, RunningOutOfDescriptorsIsTooManyFiles) {
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  Make("file", "x");
  rlimit low = saved;
  // Only the soft limit drops; with the hard limit unchanged, the process may raise it again
  // without privilege.
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> handles;
  int16_t code = 0;
  // A hundred opens are more than 64 descriptors allow, so the loop ends at the first failure; a
  // code still 0 afterwards means that none came.
  for (int i = 0; i < 100 && code == 0; ++i) {
    try {
      handles.push_back(p_.FileOpen(Path("file"), FileAccess::kRead));
    } catch (const PlatformError& e) {
      code = e.code;
    }
  }
  // The limit holds for the whole process, so the handles and the limit are put back before the
  // result is judged, and later tests can open files again.
  for (int h : handles) p_.FileClose(h);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, kErrTooManyFiles);
}

TEST_F(PosixFilesTest, PrimitivesReadAndWriteAtPositions) {
  const int h = p_.FileOpen(Path("data"), FileAccess::kUpdate);
  p_.FileWriteAt(h, 0, "hello");
  p_.FileWriteAt(h, 8, "end");  // leaves a hole of zero bytes
  EXPECT_EQ(p_.FileSize(h), 11);
  // The hole covers bytes 5 to 7, so from 3 there are eight bytes left of the 100 asked for: "lo",
  // three zeros and "end". The explicit length keeps the expected string from stopping at its
  // first zero.
  EXPECT_EQ(p_.FileReadAt(h, 3, 100), std::string("lo\0\0\0end", 8));
  // A read that starts exactly at the end is no failure; it gives an empty string.
  EXPECT_EQ(p_.FileReadAt(h, 11, 4), "");
  p_.FileClose(h);
  EXPECT_EQ(Contents("data"), std::string("hello\0\0\0end", 11));

  // An update open keeps what is there; a write open empties it.
  const int u = p_.FileOpen(Path("data"), FileAccess::kUpdate);
  EXPECT_EQ(p_.FileSize(u), 11);
  p_.FileClose(u);
  p_.FileClose(p_.FileOpen(Path("data"), FileAccess::kWrite));
  EXPECT_EQ(Contents("data"), "");
}

TEST_F(PosixFilesTest, UnknownHandlesAndMissingFiles) {
  try {
    // No open gave out this number, so the lookup of its path refuses it before any system call is
    // made.
    p_.FileReadAt(12345, 0, 1);
    ADD_FAILURE() << "read on an unknown handle";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrBadFileNumber);
  }
  try {
    p_.FileRemove(Path("missing"));
    ADD_FAILURE() << "removed a missing file";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrFileNotFound);
  }
  EXPECT_FALSE(p_.FileExists(Path("missing")));
}

// --- The channel layer on real files.

TEST_F(PosixFilesTest, TextChannelsWriteCrLfLinesAndReadThemBack) {
  OpenFile(p_, kChannelFile, Path("t.txt"), FileMode::kOutput);
  WriteLine(p_, kChannelFile, "first");
  WriteText(p_, kChannelFile, "ab", false);
  // Columns count from 1. After "ab" the next is 3, so three blanks lead to X in column 6. That
  // leaves column 7, and going to 3 then ends the line and puts two blanks before Y.
  AdvanceToColumn(p_, kChannelFile, 6);
  WriteText(p_, kChannelFile, "X", false);
  AdvanceToColumn(p_, kChannelFile, 3);  // already past: next line
  WriteLine(p_, kChannelFile, "Y");
  CloseFile(p_, kChannelFile);
  EXPECT_EQ(Contents("t.txt"), "first\r\nab   X\r\n  Y\r\n");

  OpenFile(p_, kChannelFile, Path("t.txt"), FileMode::kInput);
  EXPECT_EQ(ReadLine(p_, kChannelFile), "first");
  EXPECT_EQ(ReadLine(p_, kChannelFile), "ab   X");
  EXPECT_EQ(ReadLine(p_, kChannelFile), "  Y");
  EXPECT_TRUE(AtEnd(p_, kChannelFile));
  try {
    ReadLine(p_, kChannelFile);
    ADD_FAILURE() << "read past the end";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrInputPastEnd);
  }
  CloseFile(p_, kChannelFile);
}

TEST_F(PosixFilesTest, AppendKeepsWhatIsThereAndCreatesWhatIsNot) {
  Make("log.dat", "old\r\n");
  OpenFile(p_, kChannelFile, Path("log.dat"), FileMode::kAppend);
  WriteLine(p_, kChannelFile, "new");
  CloseFile(p_, kChannelFile);
  EXPECT_EQ(Contents("log.dat"), "old\r\nnew\r\n");

  OpenFile(p_, kChannelFile, Path("fresh.dat"), FileMode::kAppend);
  WriteLine(p_, kChannelFile, "one");
  CloseFile(p_, kChannelFile);
  EXPECT_EQ(Contents("fresh.dat"), "one\r\n");

  // The old text is longer than the new one, so a file overwritten without being emptied would
  // still show its tail.
  Make("out.dat", "something long\r\n");
  OpenFile(p_, kChannelFile, Path("out.dat"), FileMode::kOutput);
  WriteLine(p_, kChannelFile, "short");
  CloseFile(p_, kChannelFile);
  EXPECT_EQ(Contents("out.dat"), "short\r\n");
}

TEST_F(PosixFilesTest, RecordsAndBinaryAccess) {
  OpenFile(p_, kChannelIssues, Path("issues.dat"), FileMode::kRandom, 8);
  // Record 2 goes in before record 1 exists, at bytes 8 to 15. Shorter text is filled with blanks
  // to the record length of 8, longer text is cut to it, so neither can reach into its neighbour.
  PutRecord(p_, kChannelIssues, 2, "second");
  PutRecord(p_, kChannelIssues, 1, "first record too long");
  EXPECT_EQ(RecordCount(p_, kChannelIssues), 2);
  EXPECT_EQ(GetRecord(p_, kChannelIssues, 1), "first re");
  EXPECT_EQ(GetRecord(p_, kChannelIssues, 2), "second  ");
  EXPECT_EQ(GetRecord(p_, kChannelIssues, 3), "        ");  // past the end
  CloseFile(p_, kChannelIssues);
  EXPECT_EQ(Contents("issues.dat"), "first resecond  ");

  OpenFile(p_, kChannelFile, Path("prices.bin"), FileMode::kBinary);
  PutBytes(p_, kChannelFile, 1, std::string("\x01\x00\xff", 3));
  // Byte positions count from 1: "A" replaces the 0xff at position 3 and "B" extends the file to 4
  // bytes.
  PutBytes(p_, kChannelFile, 3, "AB");
  EXPECT_EQ(FileLength(p_, kChannelFile), 4);
  // The literal is split because a hex escape takes in all hex digits that follow, and A and B are
  // such digits.
  EXPECT_EQ(GetBytes(p_, kChannelFile, 1, 10), std::string("\x01\x00" "AB", 4));
  CloseFile(p_, kChannelFile);
}

TEST_F(PosixFilesTest, DeleteRemovesTheFileAndThenReportsItMissing) {
  Make("lastupdt.dat", "x");
  DeleteFile(p_, Path("lastupdt.dat"));
  EXPECT_FALSE(p_.FileExists(Path("lastupdt.dat")));
  try {
    DeleteFile(p_, Path("lastupdt.dat"));
    ADD_FAILURE() << "deleted twice";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrFileNotFound);
  }
}

TEST_F(PosixFilesTest, ReplaceFileSwapsTheContentWholeAndCutFileShortens) {
  Make("rec.dat", "old content");
  ReplaceFile(p_, Path("rec.dat"), "new");
  EXPECT_EQ(Contents("rec.dat"), "new");
  // A temporary file left beside the target would show that the swap was not finished.
  EXPECT_FALSE(PosixFiles::Exists(Path("rec.dat.tmp")));
  // A folder that is missing: the old file is untouched and nothing is left.
  try {
    ReplaceFile(p_, Path("missing/rec.dat"), "x");
    ADD_FAILURE() << "no failure";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrPathNotFound);
  }
  OpenFile(p_, kChannelFile, Path("q.dat"), FileMode::kOutput);
  WriteLine(p_, kChannelFile, "one");
  WriteLine(p_, kChannelFile, "two");
  // "one" with its CR LF is 5 bytes, so the cut drops the second line. The channel's position must
  // come back with it: left at 10, the next write would put five zero bytes before "three".
  CutFile(p_, kChannelFile, 5);
  SyncFile(p_, kChannelFile);
  WriteLine(p_, kChannelFile, "three");
  CloseFile(p_, kChannelFile);
  EXPECT_EQ(Contents("q.dat"), "one\r\nthree\r\n");
}

}  // namespace
}  // namespace qm
