/*
 * Runs hub's command line inside the test process: Call hands arguments to HubMain with string
 * streams in place of the terminal, and the tests check the status, the text and the files left in
 * a package folder. The fixtures give a test a temporary folder, and state passes from one call to
 * the next through the files in it. The program path lies under /nonexistent, so the default
 * service host beside it cannot start. Beyond usage and settings, the tests cover resuming, the
 * package lock, and the quoting and checking of the prices folder.
 */
#include "hub/commands.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "hub/block_io.h"
#include "hub/launch.h"
#include "hub/package.h"
#include "hub/package_lock.h"
#include "hub/report.h"
#include "hub/runs_log.h"
#include "platform/file_lock.h"
#include "run/issue_record.h"

namespace hub {
namespace {

// What one call left behind: the status HubMain returned and the text of both streams.
struct Result {
  int status;
  std::string out, err;
};

// Makes a fresh Hub per call, so no status or output leaks into the next. The streams are declared
// before the Hub because it holds references to them. With a null in, a command that reads input
// would read the real standard input, so a test that types something builds its own Hub.
Result Call(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Hub hub{out, err, "/nonexistent/hub", nullptr};
  const int status = HubMain(args, hub);
  return {status, out.str(), err.str()};
}

// Gives a test a path of its own but no package: the folder does not exist until the test runs
// init or creates it.
class CommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = testing::TempDir() + "/hubcmd" + std::to_string(::getpid());
    // An aborted earlier process with the same id may have left a package here, which init would
    // refuse to replace.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(CommandsTest, HelpAndVersionGoToStandardOutput) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {"run", "--help"}, {"init", "--help"}}) {
    const Result r = Call(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_FALSE(r.out.empty()) << args[0];
    EXPECT_TRUE(r.err.empty()) << args[0] << ": " << r.err;
  }
  EXPECT_EQ(Call({"--version"}).out, "hub " QM_VERSION "\n");
  // The line break is part of the searched text, so this also pins how the footer is wrapped.
  EXPECT_NE(Call({"--help"}).out.find("4 could not log on (the cause named),\n5 the line could not be opened"),
            std::string::npos);
  // The exit statuses stand once, in hub --help.
  EXPECT_EQ(Call({"run", "--help"}).out.find("Exit status: 0"), std::string::npos);
}

// Each wrong call is refused before anything runs, on standard error, with
// status 2, and the message names what was wrong.
TEST_F(CommandsTest, UsageErrorsAreNamed) {
  // One wrong command line and a piece of the message it must bring; the piece need not be the
  // whole message.
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // The dates fail for different reasons: 13/01/26 has no such month, 02/29/27 falls in a year
  // whose February has 28 days, and 2/3/26 lacks the two-digit month and day. The package "pkg"
  // need not exist, since these calls are to fail before a package is looked for.
  const Case cases[] = {
      {{}, "subcommand is required"},
      {{"run"}, "DIR is required"},
      {{"run", "pkg", "--task"}, "--task"},
      {{"run", "pkg", "--task", "Z"}, "the letters are C X a t d l (quotes), N s (history)"},
      {{"run", "pkg", "--task", "CC"}, "\"CC\" is not a task letter"},
      {{"run", "pkg", "--date", "13/01/26"}, "\"13/01/26\" is not a date MM/DD/YY"},
      {{"run", "pkg", "--date", "02/29/27"}, "\"02/29/27\" is not a date"},
      {{"run", "pkg", "--date", "2/3/26"}, "not a date"},
      {{"run", "pkg", "--resume", "--task", "C"}, "excludes"},
      {{"run", "pkg", "--frob"}, "--frob"},
      {{"init"}, "DIR is required"},
      {{"history"}, "DIR is required"},
      {{"history", "pkg", "--period", "Q"}, "--period"},
      {{"history", "pkg", "--from", "12/32/26"}, "\"12/32/26\" is not a date"},
      {{"show", "pkg", "--csv"}, "name the issue"},
      {{"show", "pkg", "IBM", "--period", "Y"}, "--period"},
      {{"show", "pkg", "--chart"}, "name the issue"},
      {{"show", "pkg", "IBM", "--ascii"}, "--ascii and --width shape the --chart"},
      {{"show", "pkg", "IBM", "--csv", "--json"}, "excludes"},
      {{"show", "pkg", "IBM", "--chart", "--width", "60"}, "--width"},
      {{"show", "pkg", "IBM", "--from", "2026-02-30"}, "is not a day MM/DD/YY or YYYY-MM-DD"},
      {{"chart", "pkg"}, "NAME is required"},
      {{"chart", "pkg", "IBM", "-o", "ibm.jpeg"}, "ibm.jpeg: the chart is written as PNG"},
      {{"chart", "pkg", "IBM", "--size", "100x100"}, "--size \"100x100\" is not a size WxH"},
      {{"chart", "pkg", "IBM", "--to", "12/32/26"}, "is not a day"},
      {{"quotes", "pkg", "--csv", "--json"}, "excludes"},
      {{"issues", "pkg", "list", "--json", "--names"}, "excludes"},
      {{"completion", "zsh"}, "SHELL"},
  };
  for (const Case& c : cases) {
    const Result r = Call(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.status, kExitUsage) << name;
    EXPECT_TRUE(r.out.empty()) << name << ": " << r.out;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << name << ": " << r.err;
    // rfind with position 0 can match at the very start and nowhere else, so this tests the
    // prefix.
    EXPECT_EQ(r.err.rfind("hub: ", 0), 0u) << name << ": " << r.err;
  }
}

// The date 02/29/28 is a real day, 2028 being a leap year, so it passes the check that refuses
// 02/29/27. What stops these calls has to be the missing package, with status 1 where a parsing
// error would give 2.
TEST_F(CommandsTest, OptionsComeInAnyOrder) {
  // Both orders reach the run, which finds no package: the arguments parsed.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"run", dir_, "--task", "C", "--date", "02/29/28", "--auto"},
           {"run", "--task", "C", "--auto", "--date", "02/29/28", dir_},
           {"run", "--auto", "--date", "02/29/28", dir_, "--task", "C"}}) {
    const Result r = Call(args);
    EXPECT_EQ(r.status, kExitNotDone) << r.err;
    EXPECT_NE(r.err.find("hub init"), std::string::npos) << r.err;
  }
}

TEST_F(CommandsTest, InitRefusesAPackageUnlessForced) {
  ASSERT_EQ(Call({"init", dir_}).status, 0);
  const std::string block = dir_ + "/" + kBlockName;
  std::string before;
  ASSERT_TRUE(ReadWholeFile(block, before));
  std::string changed = before;
  // Swaps ten characters for ten, so that the block differs from what init writes and an overwrite
  // would show. If the text were not in the block, find would give npos and replace would throw.
  changed.replace(changed.find("DEMO123456"), 10, "OTHER12345");
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(block, changed, 0600, error)) << error;

  const Result again = Call({"init", dir_});
  EXPECT_EQ(again.status, kExitUsage);
  EXPECT_NE(again.err.find("holds a package already"), std::string::npos) << again.err;
  std::string after;
  ASSERT_TRUE(ReadWholeFile(block, after));
  EXPECT_EQ(after, changed) << "a refused init changed the block";

  EXPECT_EQ(Call({"init", "--force", dir_}).status, 0);
  ASSERT_TRUE(ReadWholeFile(block, after));
  // Compares the whole file, so init must write the same bytes each time: a time stamp or random
  // value in the block would break this test.
  EXPECT_EQ(after, before);
}

TEST_F(CommandsTest, ResumeAfterALostRestSaysSoAndNotThatItCompleted) {
  ASSERT_EQ(Call({"init", dir_}).status, 0);
  // Right after init there is no task to go on with. The status is the same 1 as after the lost
  // run below, so the message alone tells the two cases apart.
  const Result none = Call({"run", dir_, "--resume", "--auto"});
  EXPECT_EQ(none.status, kExitNotDone);
  EXPECT_NE(none.err.find("the last quote task completed"), std::string::npos) << none.err;

  // Appended straight to the log, which gives the package the history of a lost run without
  // starting qmlink. The resume must then answer from this record.
  RunRecord lost{"2026-12-21 10:00:00.000", "2026-12-21 10:01:00.000", "C12/21/2614", "port 1",
                 "stopped early and the rest of the list was lost: run it again", 1, ""};
  std::string error;
  ASSERT_TRUE(AppendRunRecord(dir_, lost, error)) << error;
  const Result after = Call({"run", dir_, "--resume", "--auto"});
  EXPECT_EQ(after.status, kExitNotDone);
  EXPECT_NE(after.err.find("the rest of its list was lost; run the task again"), std::string::npos)
      << after.err;
  EXPECT_EQ(after.err.find("completed"), std::string::npos) << after.err;
}

// A stopped history task names its issues by record number, so a removal
// under it would send its resume into the wrong issues' files; a stopped
// quote task names its issues by symbol and does not hold the removal back.
TEST_F(CommandsTest, IssuesRemoveWaitsForAStoppedHistoryTask) {
  ASSERT_EQ(Call({"init", dir_}).status, 0);
  const std::string issue_file = dir_ + "/" + kIssueFileName;
  const std::string record_path = dir_ + "/data/lastupdt.dat";
  std::string before, error, after;
  ASSERT_TRUE(ReadWholeFile(issue_file, before));

  // Plants the record of a stopped task by hand. The first letter decides the case: N is a history
  // task, and the X written further down is a quote task.
  ASSERT_TRUE(WriteFileReplacing(record_path, "N \x44\x53\x02", 0644, error)) << error;
  const Result refused = Call({"issues", dir_, "remove", "IBM"});
  EXPECT_EQ(refused.status, kExitNotDone);
  EXPECT_NE(refused.err.find("--resume"), std::string::npos) << refused.err;
  ASSERT_TRUE(ReadWholeFile(issue_file, after));
  EXPECT_EQ(after, before) << "a refused removal changed the issue file";

  ASSERT_TRUE(WriteFileReplacing(record_path, "X12/22/26", 0644, error)) << error;
  const Result removed = Call({"issues", dir_, "remove", "IBM"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  ASSERT_TRUE(ReadWholeFile(issue_file, after));
  // One fixed-length record is gone, no more and no less. The length is added to the smaller size
  // rather than the sizes subtracted, because unsigned subtraction would wrap if the file had
  // grown.
  EXPECT_EQ(after.size() + qm::kIssueRecordLength, before.size());
}

TEST_F(CommandsTest, SettingsNeverShowThePasswordAndSetChecksEachValue) {
  ASSERT_EQ(Call({"init", dir_}).status, 0);
  const Result shown = Call({"settings", dir_});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out.find("DEMO123456"), std::string::npos) << shown.out;
  const Result json = Call({"settings", dir_, "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.find("DEMO123456"), std::string::npos) << json.out;
  const Json settings = Json::parse(json.out);
  // The value is null while stored is true, so a reader of the JSON learns that a password exists
  // but not what it is.
  EXPECT_TRUE(settings["Password"]["value"].is_null());
  EXPECT_EQ(settings["Password"]["stored"], true);
  EXPECT_EQ(settings["Phone1"]["value"], "25550102");
  EXPECT_NE(shown.out.find("Password            (stored)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Phone1              \"25550102\"  Telenet"), std::string::npos);

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The order matters, since the calls work on one package. BaudCode is set to 1 and then refused
  // 5, so the block must still say 1 afterwards. Phone2 refuses X123 but takes the empty string,
  // which clears it.
  const Case cases[] = {
      {{"set", dir_, "BaudCode", "1"}, 0, "BaudCode set"},
      {{"set", dir_, "BaudCode", "5"}, kExitUsage, "BaudCode is 1 (1200 baud)"},
      {{"set", dir_, "ComPort", "0"}, kExitUsage, "port number"},
      {{"set", dir_, "Phone2", "X123"}, kExitUsage, "network digit"},
      {{"set", dir_, "Phone2", ""}, 0, "Phone2 set"},
      {{"set", dir_, "ResetCommand", "ATZ[13"}, kExitUsage, "without its \"]\""},
      {{"set", dir_, "Password", "SECRET7890"}, kExitUsage, "standard input"},
      {{"set", dir_, "Frob", "1"}, kExitUsage, "the settings are Phone1"},
  };
  for (const Case& c : cases) {
    const Result r = Call(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[2];
    // The streams are joined because the table does not say whether a text is a confirmation or an
    // error.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.args[2] << ": " << r.out << r.err;
  }
  std::string block;
  ASSERT_TRUE(ReadWholeFile(dir_ + "/" + kBlockName, block));
  // The block is read back from disk: accepted values must be there, and refused ones must not
  // have replaced them.
  EXPECT_NE(block.find("\"BaudCode\": \"1\""), std::string::npos);
  EXPECT_NE(block.find("\"Phone2\": \"\""), std::string::npos);
  EXPECT_NE(block.find("DEMO123456"), std::string::npos) << "a refused password replaced it";

  // The password comes through Hub::in, the way set takes it, since as an argument it was refused
  // above. The line ending is not part of the value: the block must hold the ten characters alone.
  std::istringstream typed("NEWPASS123\n");
  std::ostringstream out, err;
  Hub hub{out, err, "/nonexistent/hub", &typed};
  EXPECT_EQ(HubMain({"set", dir_, "Password"}, hub), 0) << err.str();
  EXPECT_EQ(out.str().find("NEWPASS123"), std::string::npos);
  ASSERT_TRUE(ReadWholeFile(dir_ + "/" + kBlockName, block));
  EXPECT_NE(block.find("\"Password\": \"NEWPASS123\""), std::string::npos);
}

namespace fs = std::filesystem;

// Every file under dir with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory iterator
  // gives.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string bytes;
    // A file that cannot be read is left out of the map, so it shows up as a difference only if it
    // was readable in the other snapshot.
    if (e.is_regular_file() && ReadWholeFile(e.path().string(), bytes)) files[e.path().string()] = bytes;
    // Folders get an entry ending in a slash, so that a newly made empty folder also counts as a
    // change.
    if (e.is_directory()) files[e.path().string() + "/"] = "";
  }
  return files;
}

// Starts a test with a package already made, and with the path of the lock file that its default
// DataPath leads to.
class HubLockTest : public testing::Test {
 protected:
  void SetUp() override {
    // Absolute and normalized, because the lock test compares a whole message containing this
    // path; a doubled slash from TempDir() would otherwise make the texts differ.
    dir_ = fs::absolute(testing::TempDir() + "/hublock" + std::to_string(::getpid()))
               .lexically_normal()
               .string();
    fs::remove_all(dir_);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // package.
    ASSERT_EQ(Call({"init", dir_}).status, 0);
    lock_path_ = dir_ + "/data/qmlink.lock";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_, lock_path_;
};

// While another run holds the package, each command that would write it is
// refused at once: status 7, one line naming the package, the holder's pid
// and the lock file, and not a byte written (no runs.log line, no trace);
// the commands that only read go on. Once the holder lets go, it works.
TEST_F(HubLockTest, ALockedPackageRefusesEveryWriterAndNothingIsWritten) {
  int held = -1;
  int32_t holder = 0;
  // The holder is this same process, so the test relies on a lock that also refuses a second taker
  // within one process. It is also why the refusal below names getpid().
  ASSERT_EQ(qm::TakeFileLock(lock_path_, held, holder), qm::Lock::kTaken);
  // Taken after the lock, because taking it can write the lock file, which lies inside the folder
  // being compared.
  const auto before = Snapshot(dir_);
  const std::string refusal = "hub: the package " + dir_ + " is in use by another run: pid " +
                              std::to_string(::getpid()) + " holds " + lock_path_ +
                              "; nothing was done\n";
  const std::vector<std::vector<std::string>> writers = {
      {"set", dir_, "Phone1", "25550199"},
      {"issues", dir_, "add", "AAPL", "--type", "S"},
      {"issues", dir_, "remove", "IBM"},
      {"init", "--force", dir_},
      {"run", dir_, "--task", "n", "--trace", "--auto"},
      {"run", dir_, "--resume", "--auto"},
      {"history", dir_, "IBM", "--auto"},
  };
  for (const auto& args : writers) {
    const Result r = Call(args);
    // Picks the word that tells the calls apart: the second word for init, which is --force, and
    // otherwise the third, since the folder stands second there. So "run --task" and "run
    // --resume" get different names.
    const std::string name = args[0] + " " + args[args[0] == "init" ? 1 : 2];
    EXPECT_EQ(r.status, kExitPackageInUse) << name;
    EXPECT_EQ(r.err, refusal) << name;
    EXPECT_EQ(r.out, "") << name;
    // Compared after each command, so a failure names the one that wrote.
    EXPECT_EQ(Snapshot(dir_), before) << name << " wrote into the package";
  }
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"settings", dir_}, {"issues", dir_, "list"}, {"show", dir_}}) {
    // Still under the lock: reading must not need it.
    EXPECT_EQ(Call(args).status, kExitComplete) << args[0];
  }

  qm::ReleaseFileLock(held);
  // Read just before the command, so that files written by init or by the lock above are too old
  // to count.
  timespec start{};
  ::clock_gettime(CLOCK_REALTIME, &start);
  const Result set = Call({"set", dir_, "Phone1", "25550199"});
  EXPECT_EQ(set.status, kExitComplete) << set.err;
  // The lock file it rewrote is not a file the command wrote.
  EXPECT_EQ(FilesWrittenSince(dir_, start), std::vector<std::string>{});
  // The set ran in this process, so the pid it left in the lock file is this one.
  EXPECT_EQ(qm::LockFileHolder(lock_path_), ::getpid());
}

// hub and qmlink lock the file that the block's DataPath names, read from
// where qmlink runs: the package folder.
TEST_F(HubLockTest, TheLockFollowsTheBlocksDataPath) {
  // An absolute DataPath stands as it is, a relative one is joined to the package folder, and an
  // empty one puts the lock file in the package folder itself.
  EXPECT_EQ(PackageLockPathIn("/p", "/abs/data/"), "/abs/data/qmlink.lock");
  EXPECT_EQ(PackageLockPathIn("/p", "data/"), "/p/data/qmlink.lock");
  EXPECT_EQ(PackageLockPathIn("/p", ""), "/p/qmlink.lock");
  qm::SharedBlock block;
  Json json;
  std::string error;
  ASSERT_TRUE(ReadBlock(dir_, block, json, error)) << error;
  // Changes the JSON form, which is what WriteBlock takes; the block read alongside it is not used
  // further.
  json["DataPath"] = "elsewhere/";
  ASSERT_TRUE(WriteBlock(dir_, json, error)) << error;
  // The folder has to exist before a lock file can be created in it.
  fs::create_directories(dir_ + "/elsewhere");
  int held = -1;
  int32_t holder = 0;
  ASSERT_EQ(qm::TakeFileLock(dir_ + "/elsewhere/qmlink.lock", held, holder), qm::Lock::kTaken);
  // The lock file under data/ is free at this point, so status 7 shows that set took the path from
  // the changed block.
  EXPECT_EQ(Call({"set", dir_, "Phone1", "25550199"}).status, kExitPackageInUse);
  qm::ReleaseFileLock(held);
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

// The prices folder goes to the service host as one word of the shell,
// whatever it holds: blanks, quotes, a dash, a "$(...)".
TEST(PricesTest, TheFolderIsOneWordOfTheShellLine) {
  const std::string folder = "/tmp/my prices 'q' \"d\" $(touch /tmp/x) -v --listen";
  const std::string line = DefaultLine("/opt/a b/hub", folder);
  // The program's own folder holds a blank as well, so the path of qmhost must be quoted just like
  // the prices folder.
  EXPECT_EQ(line, "exec:'/opt/a b/qmhost' --stdio --data-dir " + ShellQuoted(folder));
  // The shell hands the command exactly these words.
  const std::string command = "printf '[%s]' " + line.substr(std::string("exec:").size());
  // popen passes the line to the shell. printf uses its format again for each further argument, so
  // each word comes back in its own brackets and a wrongly split folder would show as extra pairs.
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string words;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(p)) != EOF;) words += static_cast<char>(c);
  ::pclose(p);
  // The $(...) comes back as plain text, which shows that the shell did not run it.
  EXPECT_EQ(words, "[/opt/a b/qmhost][--stdio][--data-dir][" + folder + "]");
  // Without a folder the --data-dir option is left out altogether, not passed with an empty word.
  EXPECT_EQ(DefaultLine("/opt/hub"), "exec:'/opt/qmhost' --stdio");
}

TEST_F(CommandsTest, PricesAreASettingAndARunWithThemChecksThemFirst) {
  ASSERT_EQ(Call({"init", dir_}).status, 0);
  const std::string prices = dir_ + "/my prices";
  std::filesystem::create_directories(prices);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The cases build on each other. The refused folder leaves the setting empty, the accepted one
  // is what run and check then pick up, and history names the same folder through --prices
  // instead. Setting the empty string at the end returns to the synthetic market.
  const Case cases[] = {
      {{"settings", dir_}, 0, "Prices              \"\"  the synthetic market alone"},
      {{"set", dir_, "Prices", dir_ + "/none"}, kExitUsage, "Prices is a folder of price files"},
      {{"set", dir_, "Prices", prices}, 0, "Prices set: "},
      {{"settings", dir_}, 0, "/my prices\"  the service host serves the CSV files of this folder"},
      // The check is the service host's beside hub: here there is none, and
      // nothing starts.
      {{"run", dir_, "--task", "n", "--auto"}, kExitNotDone, "the prices in "},
      {{"check", dir_}, kExitNotDone, "cannot start /nonexistent/qmhost"},
      {{"history", dir_, "--prices", prices, "--auto"}, kExitNotDone,
       "cannot be checked, nothing was fetched"},
      {{"set", dir_, "Prices", ""}, 0, "Prices set: the synthetic market alone"},
      {{"set", dir_, "Frob", "1"}, kExitUsage, ", Prices"},
  };
  for (const Case& c : cases) {
    const Result r = Call(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.args[0] << ": " << r.out << r.err;
  }
  std::string block;
  ASSERT_TRUE(ReadWholeFile(dir_ + "/" + kBlockName, block));
  // Confirms on disk that the last accepted set cleared the folder.
  EXPECT_NE(block.find("\"Prices\": \"\""), std::string::npos) << block;
  // The prices are checked before the task goes into the block, so a failed check leaves no task n
  // behind.
  EXPECT_EQ(block.find("\"TaskRecord\": \"n"), std::string::npos) << "a run whose prices failed wrote its task";
  // The port's line is the user's: hub will not put its own in its place.
  ::setenv("QMLINK_COM1", "tcp:127.0.0.1:9", 1);
  // The variable is set for this one call and removed before the checks, since the environment is
  // shared by the whole test process.
  const Result r = Call({"check", dir_, "--prices", prices});
  ::unsetenv("QMLINK_COM1");
  EXPECT_EQ(r.status, kExitNotDone);
  EXPECT_NE(r.err.find("QMLINK_COM1 is set (tcp:127.0.0.1:9): unset it"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace hub
