// hub show DIR [NAME [--period D|W|M] [--csv]]: what the last run handed
// back, or an issue's price history.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/history_view.h"
#include "hub/report.h"
#include "hub/runs_log.h"

namespace hub {

namespace {

struct ShowOptions {
  std::string dir;
  std::string name;
  // Holds when --period is not given.
  std::string period = "D";
  bool csv = false;
};

void ShowHandBack(const ShowOptions& o, Hub& hub) {
  // The files the last run wrote: those changed since it began. Without a
  // run on record, none.
  timespec since{};
  const std::vector<RunRecord> runs = ReadRunRecords(o.dir);
  // The empty test must come first, as back() needs an element. With no run, or a start time that
  // cannot be parsed, the present moment becomes the limit, so files written earlier do not count
  // as the run's.
  if (runs.empty() || !ParseLocalTimeText(runs.back().start, since)) {
    ::clock_gettime(CLOCK_REALTIME, &since);
  } else {
    hub.out << "last run     " << runs.back().start.substr(0, 19) << ": " << runs.back().outcome
            << "\n";
  }
  qm::SharedBlock block;
  Json json;
  std::string error;
  // The line on the last run is already out by now, so it shows even when the block cannot be
  // read.
  if (!ReadBlock(o.dir, block, json, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  PrintHandBack(hub.out, o.dir, block, since);
}

void ShowHistory(const ShowOptions& o, Hub& hub) {
  qm::SharedBlock block;
  Json json;
  std::string error;
  IssueHistory history;
  // The order matters: the second call takes its paths from the block the first one fills. Either
  // failure leaves its text in error. period[0] exists because the option accepts just D, W or M.
  if (!ReadBlock(o.dir, block, json, error) ||
      !ReadIssueHistory(block.IssueFile, block.HistoryPath, o.name, o.period[0], history, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  if (o.csv) {
    PrintHistoryCsv(hub.out, history);
  } else {
    PrintHistoryTable(hub.out, history);
  }
}

}  // namespace

void AddShowCommand(CLI::App& app, Hub& hub) {
  // Shared with the callback, which runs after this function has returned.
  auto o = std::make_shared<ShowOptions>();
  CLI::App* cmd = app.add_subcommand(
      "show", "shows the values the last run handed back and the files it wrote, or with NAME "
              "an issue's price history");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  cmd->add_option("NAME", o->name, "the issue whose price history to show");
  CLI::Option* period =
      cmd->add_option("--period", o->period, "the period of the issue's history; D")
          ->type_name("D|W|M")
          ->check(CLI::IsMember({"D", "W", "M"}));
  CLI::Option* csv =
      cmd->add_flag("--csv", o->csv, "the history as CSV (RFC 4180), a header row first");
  // The counts, not the values, show whether the options were typed: "--period D" without a NAME
  // is refused although D is also the default.
  cmd->callback([o, period, csv, &hub] {
    if (!o->name.empty()) {
      ShowHistory(*o, hub);
    } else if (period->count() > 0 || csv->count() > 0) {
      hub.Fail(kExitUsage, "--period and --csv show an issue's history: name the issue");
    } else {
      ShowHandBack(*o, hub);
    }
  });
}

}  // namespace hub
