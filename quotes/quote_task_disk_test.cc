// A quote run on a real file system that fills up: a small tmpfs mounted in
// a mount namespace of a child process (which needs the right to mount, as
// root in CI has; without it the test is skipped). The line and the clock
// stay the fake platform's.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/posix_files.h"
#include "quotes/quote_task.h"
#include "quotes/quote_testing.h"
#include "run/last_update.h"

namespace qm {
namespace {

using testing_quotes::Cols;
using testing_quotes::DatabaseService;
using testing_quotes::Entry;
using testing_quotes::Page;
using testing_quotes::SortedQuoteLines;

constexpr int kExitSkip = 77;
constexpr int kStocks = 250;

// The fake platform with the machine's own files.
class DiskPlatform : public FakePlatform {
 public:
  int FileOpen(const std::string& path, FileAccess access) override {
    return files_.Open(path, access);
  }
  std::string FileReadAt(int handle, int64_t pos, size_t len) override {
    return files_.ReadAt(handle, pos, len);
  }
  void FileWriteAt(int handle, int64_t pos, std::string_view bytes) override {
    files_.WriteAt(handle, pos, bytes);
  }
  int64_t FileSize(int handle) override { return files_.Size(handle); }
  void FileClose(int handle) override { files_.Close(handle); }
  void FileRemove(const std::string& path) override { PosixFiles::Remove(path); }
  bool FileExists(const std::string& path) override { return PosixFiles::Exists(path); }
  void FileTruncate(int handle, int64_t length) override { files_.Truncate(handle, length); }
  void FileSync(int handle) override { files_.Sync(handle); }
  void FileRename(const std::string& from, const std::string& to) override {
    PosixFiles::Rename(from, to);
  }

 private:
  PosixFiles files_;
};

std::vector<std::string> List() {
  std::vector<std::string> list = {Entry('X', "DOWIND", "IND")};
  for (int k = 0; k < kStocks; ++k) {
    char symbol[8];
    std::snprintf(symbol, sizeof symbol, "S%03d", k);
    list.push_back(Entry('S', std::string("STOCK") + (symbol + 1), symbol));
  }
  return list;
}

void Script(DatabaseService& service) {
  service.On("", ",DATE", Page({",DATE", "DATE     12/22/26  14:05:11 EST", "ENTER QUERY"}));
  service.Database("//RQT", Page({"ENTER"}));
  service.Database("//QMA", Page({"ENTER"}));
  service.On("//QMA", "IND 12/22/26",
             Page({"DJ INDUSTRIALS  VOL 00/S",
                   Cols({{1, "12/22/26"}, {10, "  3950.12"}, {20, "  3901.45"}, {30, "  3940"},
                         {41, "18765432"}})}));
  service.answer = [](const std::string& database, const std::string& request) -> std::string {
    if (database != "//RQT" || request.empty() || request[0] != 'S') return "";
    std::string page = "VOLUME IN 00'S, YIELD IN %   SYMBOL  LAST\r";
    std::istringstream words(request);
    std::string symbol;
    while (words >> symbol)
      page += Cols({{1, symbol}, {10, symbol.substr(1) + " 1/2  +1/4   4512  3.2"},
                    {40, std::string(70, '.')}}) + "\r";
    return page + testing_quotes::kMark;
  };
}

// One run of the task in the current folder (on platform p); its notes.
std::string RunOn(FakePlatform& p, const std::string& record, const std::vector<std::string>& list) {
  p.OpenLine(LineSettings{});
  DatabaseService service;
  Script(service);
  service.Attach(p);
  SharedBlock shared;
  shared.DataPath = "data/";
  shared.TaskRecord = record;
  shared.IssueList = list;
  qm::Run run(p, shared);
  return RunQuoteTask(run).notes;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The child's work, in its own mount namespace. Returns its exit status.
int FillAndResume(const char* dir, const std::vector<std::string>& want, std::string& why) {
  if (::unshare(CLONE_NEWNS) != 0) return kExitSkip;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kExitSkip;
  // Eight pages left: the records take three (and two more while one is
  // replaced), so that quotes.dat fills the disk in its sixth page, after
  // the records stopped fitting in its fourth.
  if (::mount("tmpfs", dir, "tmpfs", 0, "size=1m") != 0 || ::chdir(dir) != 0) return kExitSkip;
  ::mkdir("data", 0755);
  {
    std::ofstream filler("filler", std::ios::binary);
    filler << std::string(1024 * 1024 - 8 * 4096, 'f');
  }

  DiskPlatform first;
  const std::string stopped = RunOn(first, "C12/22/26" + std::to_string(List().size()), List());
  if (stopped != "xxcannot write quotes.dat: No space left on device") {
    why = "the run did not stop for a full disk: \"" + stopped + "\"";
    return 1;
  }
  const std::string cut = ReadAll("quotes.dat");
  if (cut.size() < 2 || cut.compare(cut.size() - 2, 2, "\r\n") != 0) {
    why = "quotes.dat ends inside a line";
    return 1;
  }
  // Space is freed; the menu program resumes from lastupdt.dat.
  ::unlink("filler");
  for (int round = 0; round < 4 && PosixFiles::Exists("data/lastupdt.dat"); ++round) {
    QuoteContinuation c;
    if (!DecodeQuoteContinuation(ReadAll("data/lastupdt.dat"), c)) {
      why = "lastupdt.dat does not resume";
      return 1;
    }
    DiskPlatform again;
    RunOn(again, "X" + c.quote_date + std::to_string(c.entries.size()), c.entries);
  }
  if (PosixFiles::Exists("data/lastupdt.dat")) {
    why = "the resumes never completed";
    return 1;
  }
  if (SortedQuoteLines(ReadAll("quotes.dat")) != want) {
    why = "the quote lines differ from an unbroken run's";
    return 1;
  }
  return 0;
}

TEST(QuoteTaskDiskTest, AFullTmpfsStopsTheRunAndItsResumeWritesTheUnbrokenLines) {
  FakePlatform memory;
  RunOn(memory, "C12/22/26" + std::to_string(List().size()), List());
  const std::vector<std::string> want = SortedQuoteLines(memory.files["quotes.dat"]);
  ASSERT_EQ(want.size(), List().size() + 1);
  ASSERT_GT(memory.files["quotes.dat"].size(), 6u * 4096);

  char dir[] = "/tmp/qm_disk_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string why;
    const int status = FillAndResume(dir, want, why);
    if (!why.empty()) (void)!::write(pipe_fds[1], why.data(), why.size());
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  std::string why;
  char buf[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) why.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The tmpfs lived in the child's mount namespace only.
  ::rmdir(dir);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WEXITSTATUS(status) == kExitSkip) GTEST_SKIP() << "no right to mount a tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << why;
}

}  // namespace
}  // namespace qm
