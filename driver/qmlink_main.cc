// qmlink BLOCKFILE: one run of the communications program. Reads the shared
// block the menu program wrote, opens the issue file as channel 3, runs the
// run driver on the terminal (or headless), writes the block back and, when
// QMLINK_HUB names a command, hands control to it with the block's path.
// QMLINK_PAGE_MODE=1 keeps the TICKVAULT history pages in page mode. The
// package is locked for the whole run (package_lock.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/block_file.h"
#include "driver/package_lock.h"
#include "run/run.h"
#include "driver/run_driver.h"
#include "run/shared_block.h"
#include "platform/files.h"
#include "platform/posix_platform.h"
#include "platform/trace_file.h"
#include "platform/posix_signals.h"

namespace {

// These values are spelled out in kUsage, and the two must change together. A wrong command line
// also ends with 2, through Usage().
constexpr int kExitBadBlock = 2;
constexpr int kExitCannotWriteBack = 1;
constexpr int kExitFatalStop = 3;

constexpr const char* kUsage =
    "usage: qmlink BLOCKFILE\n"
    "       qmlink --help | --version\n"
    "Runs one task of the shared block in BLOCKFILE (written by the menu\n"
    "program, see hub(1)), then writes the block back.\n"
    "Exit status: 0 handed back; 1 the block could not be written back; 2 a bad\n"
    "block; 3 stopped after more than 100 failures of the machine; 4 the package\n"
    "is in use by another run (its pid is named), or its lock DataPath/qmlink.lock\n"
    "cannot be made: nothing was written. Stopped by SIGTERM, SIGINT or SIGHUP,\n"
    "it hands back as on Esc, writes the block back and then ends by that signal.\n"
    "Environment: QMLINK_COM<N> the line of port N (a device, tcp:HOST:PORT or\n"
    "exec:COMMAND); QMLINK_TRACE a file to append the line trace to;\n"
    "QMLINK_SCREEN a file to append screen dumps to; QMLINK_QUIET=1 no progress\n"
    "lines; QMLINK_PAGE_MODE=1 the history task's TICKVAULT reports in page mode;\n"
    "QMLINK_HUB a command to hand control to at the end; QMLINK_LOCK_FD the\n"
    "descriptor of the package's lock that the menu program hands over; TERM the\n"
    "terminal's type.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitBadBlock;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("qmlink " QM_VERSION);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') return Usage();
  const std::string path = argv[1];
  qm::SharedBlock shared;
  qm::BlockFile file;
  std::string error;
  if (!qm::LoadBlock(path, shared, file, error)) {
    std::fprintf(stderr, "qmlink: %s\n", error.c_str());
    return kExitBadBlock;
  }
  if (shared.IssueFile.empty() || ::access(shared.IssueFile.c_str(), R_OK | W_OK) != 0) {
    std::fprintf(stderr, "qmlink: %s: key \"IssueFile\" must name an existing issue file%s%s\n",
                 path.c_str(), shared.IssueFile.empty() ? "" : ": ", shared.IssueFile.c_str());
    return kExitBadBlock;
  }

  if (const char* mode = std::getenv("QMLINK_PAGE_MODE"); mode != nullptr && std::string(mode) == "1")
    shared.ForcePageMode = true;
  auto platform = qm::MakePosixPlatform();
  // Before anything is written, the screen log and the trace included: a
  // second run on the package leaves no mark.
  if (!qm::LockPackage(*platform, shared, path)) {
    platform->Shutdown();
    return qm::kQmlinkExitPackageLocked;
  }
  if (const char* log = std::getenv("QMLINK_SCREEN"); log != nullptr) platform->OpenScreenLog(log);
  qm::TraceFile trace;
  if (const char* trace_path = std::getenv("QMLINK_TRACE");
      trace_path != nullptr && *trace_path != '\0') {
    if (!trace.Open(trace_path, *platform, path, error)) {
      std::fprintf(stderr, "qmlink: the line trace: %s\n", error.c_str());
    } else {
      trace.trace()->AddSecret(shared.Password);
      trace.trace()->Note("task record \"" + shared.TaskRecord + "\", automated run count " +
                          std::to_string(shared.AutoRunCount));
    }
  }
  qm::Run run(*platform, shared);
  try {
    qm::OpenFile(*platform, qm::kChannelIssues, shared.IssueFile, qm::FileMode::kRandom,
                 static_cast<int32_t>(qm::kIssueRecordLength));
    qm::RunDriver(run);
  } catch (const qm::FatalStop& stop) {
    if (trace.trace() != nullptr)
      trace.trace()->Note("stopped after more than " + std::to_string(qm::kMaxCountedFailures) +
                          " failures");
    platform->Shutdown();
    std::fprintf(stderr,
                 "qmlink: stopped after more than %d failures; the last: error %d (%s)%s%s\n",
                 static_cast<int>(qm::kMaxCountedFailures), static_cast<int>(stop.error.code),
                 qm::ErrorName(stop.error.code), stop.error.detail.empty() ? "" : ": ",
                 stop.error.detail.c_str());
    return kExitFatalStop;
  } catch (const qm::PlatformError& e) {
    platform->Shutdown();
    std::fprintf(stderr, "qmlink: %s: error %d (%s): %s\n", shared.IssueFile.c_str(),
                 static_cast<int>(e.code), qm::ErrorName(e.code), e.detail.c_str());
    return kExitBadBlock;
  }
  if (trace.trace() != nullptr) trace.trace()->Note("the run ended: " + shared.RunOutcome);
  qm::DumpScreen(*platform);
  qm::CloseAllFiles(*platform);
  platform->Shutdown();

  if (!qm::SaveBlock(file, shared, error)) {
    std::fprintf(stderr, "qmlink: %s\n", error.c_str());
    return kExitCannotWriteBack;
  }
  // A stop signal ended the run as Esc would; whoever sent it learns so by
  // how the process ends, and no menu program is started.
  if (const int sig = platform->StopSignal(); sig != 0) {
    std::fprintf(stderr, "qmlink: stopped by signal %d; the run was ended and the block written back\n",
                 sig);
    qm::DieBySignal(sig);
  }
  if (const char* hub = std::getenv("QMLINK_HUB"); hub != nullptr && *hub != '\0') {
    const std::string command = std::string(hub) + " \"$1\"";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char*>(nullptr));
    std::perror("qmlink: cannot hand control to QMLINK_HUB");
    return kExitCannotWriteBack;
  }
  return 0;
}
