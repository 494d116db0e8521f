// hub check DIR [--prices FOLDER]: opens the block's line, sends "AT" and
// reports the modem's answer or the system's error, in about a second,
// instead of a whole logon; with prices, first what the service host makes
// of each of their files.
#include <poll.h>
#include <time.h>

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "driver/run_driver.h"
#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/launch.h"
#include "hub/prices.h"
#include "hub/report.h"
#include "platform/errors.h"
#include "platform/line_settings.h"
#include "platform/serial_line.h"

namespace hub {

namespace {

constexpr int kAnswerWaitMs = 1000;

// The monotonic clock does not jump when the system time is set, so the wait keeps its length.
int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ERROR counts too, since a modem that refuses the command is there. An echo of the AT alone does
// not.
bool Answered(const std::string& text) {
  return text.find("OK\r") != std::string::npos || text.find("ERROR") != std::string::npos;
}

// Goes from the settings to the modem and reports the step that fails through hub.Fail:
// kExitLineNotOpened for a bad port or a line that does not open, kExitNotDone for an unreadable
// block or a missing answer.
void Check(const std::string& dir, const std::string& prices, Hub& hub) {
  qm::SharedBlock block;
  Json json;
  std::string error;
  if (!ReadBlock(dir, block, json, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  // The prices come before the line; when this returns false, the check ends without sending AT.
  if (!ServePrices(hub, block.ComPort, PricesFolder(prices, json), true)) return;
  SetDefaultLines(hub.self);
  qm::LineSettings settings;
  if (!qm::ParseOpenText(qm::OpenTextFor(block.ComPort, block.BaudCode), settings)) {
    hub.Fail(kExitLineNotOpened, "ComPort \"" + Printable(block.ComPort) + "\" is not a port number");
    return;
  }
  const std::string target = qm::LineTarget(settings.port);
  hub.out << "port " << settings.port << ": " << target << " at " << settings.baud << " baud\n";
  qm::SerialLine line;
  std::string answer;
  try {
    line.Open(target, settings, qm::ChildErrors::kDiscard);
    line.Send("AT\r");
    const int64_t end = NowMs() + kAnswerWaitMs;
    // An answer can arrive in pieces, so text is gathered until Answered finds it whole. Each poll
    // waits only for what is left: after a piece at 200 ms, at most 800.
    for (int64_t now = NowMs(); now < end && !Answered(answer); now = NowMs()) {
      const int fd = line.WaitFd();
      if (fd < 0) break;
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(end - now));
      line.Collect();
      answer += line.Take();
    }
  } catch (const qm::PlatformError& e) {
    hub.Fail(kExitLineNotOpened, "cannot open the line: " + e.detail);
    return;
  }
  line.Close();
  if (answer.empty()) {
    hub.Fail(kExitNotDone, "the line opened, but nothing answered \"AT\" within 1 second");
    return;
  }
  hub.out << "answer: \"" << Printable(answer) << "\"\n";
  // Something came, such as the echoed command or noise, but no result code.
  if (!Answered(answer)) {
    hub.Fail(kExitNotDone, "no \"OK\" within 1 second: not a modem that answers AT commands?");
    return;
  }
  hub.out << "the modem answers\n";
}

}  // namespace

void AddCheckCommand(CLI::App& app, Hub& hub) {
  struct Options {
    std::string dir, prices;
  };
  // CLI11 fills the options when it parses, after this function has returned; the copy of the
  // pointer in the callback keeps them alive. hub is held by reference and must outlive the app's
  // parsing.
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand(
      "check", "opens the line, sends \"AT\" and reports the modem's answer or the system's "
               "error (exit 0 answered, 5 not opened, 1 no answer or prices that cannot be served)");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  cmd->add_option("--prices", o->prices,
                  "first check this folder of CSV price files as the service host reads it (which "
                  "column gives what), then open its line; default: the package's Prices setting")
      ->type_name("DIR");
  cmd->callback([o, &hub] { Check(o->dir, o->prices, hub); });
}

}  // namespace hub
