// hub show DIR [--json]: what the last run handed back; hub show DIR NAME
// [--period D|W|M] [--from DAY] [--to DAY] [--csv | --json | --chart
// [--ascii] [--width N]]: an issue's price history.
#include <unistd.h>

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/block_io.h"
#include "hub/chart_source.h"
#include "hub/commands.h"
#include "hub/history_view.h"
#include "hub/report.h"
#include "hub/runs_log.h"
#include "hub/text_chart.h"

namespace hub {

namespace {

// Filled in by the parser and read in the callback. period has passed its check by then and is one
// letter, so period[0] is the whole of it; a width of 0 means the terminal's.
struct ShowOptions {
  std::string dir;
  std::string name;
  std::string period = "D";
  std::string from, to;
  bool csv = false, json = false, chart = false, ascii = false;
  int width = 0;
};

void ShowHandBack(const ShowOptions& o, Hub& hub) {
  // The files the last run wrote: those changed since it began. Without a
  // run on record, none.
  timespec since{};
  const std::vector<RunRecord> runs = ReadRunRecords(o.dir);
  const bool last = !runs.empty() && ParseLocalTimeText(runs.back().start, since);
  // With the present moment as the limit, files already there do not count as written by a run.
  // Left at zero, since would let in every file of the package.
  if (!last) ::clock_gettime(CLOCK_REALTIME, &since);
  qm::SharedBlock block;
  Json json;
  std::string error;
  // Read before anything is printed, so a package that cannot be read gives the error alone and no
  // half report.
  if (!ReadBlock(o.dir, block, json, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  if (o.json) {
    Json doc = Json::object();
    // A count of 1 gives an array holding just the newest run, whose element 0 is taken; last
    // guarantees that there is one.
    doc["last_run"] = last ? RunRecordsJson(runs, 1)["runs"][0] : Json(nullptr);
    // Puts the hand-back's keys beside last_run at the top level, not in an object of their own.
    doc.update(HandBackJson(o.dir, block, since));
    hub.out << doc.dump(2) << "\n";
    return;
  }
  if (last)
    hub.out << "last run     " << runs.back().start.substr(0, 19) << ": " << runs.back().outcome
            << "\n";
  PrintHandBack(hub.out, o.dir, block, since);
}

void ShowChart(const ShowOptions& o, Hub& hub) {
  // The days go on as typed, unlike in ShowHistory, which turns them into day numbers itself.
  ChartRequest request{o.dir, o.name, o.period[0], o.from, o.to};
  ChartSeries series;
  std::string error;
  if (!LoadChartSeries(request, series, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  TextChartLook look;
  look.width = o.width > 0 ? o.width : TerminalWidth(STDOUT_FILENO);
  look.ascii = o.ascii;
  hub.out << TextChart(series, look);
}

void ShowHistory(const ShowOptions& o, Hub& hub) {
  qm::SharedBlock block;
  Json json;
  std::string error;
  IssueHistory history;
  // The order matters: the second call takes the issue file and history path that the first has
  // read into block. Whichever fails leaves its reason in error.
  if (!ReadBlock(o.dir, block, json, error) ||
      !ReadIssueHistory(block.IssueFile, block.HistoryPath, o.name, o.period[0], history, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  // kNoDay marks an end left open. A day that was given has already passed DayCheck during
  // parsing.
  const int16_t from = o.from.empty() ? qm::kNoDay : ParseDay(o.from);
  const int16_t to = o.to.empty() ? qm::kNoDay : ParseDay(o.to);
  // Both ends are kept: from day 10 to day 12 leaves 10, 11 and 12. A from later than to leaves no
  // records, and the chosen output then gets an empty history.
  std::erase_if(history.records, [&](const qm::PriceRecord& r) {
    return (from != qm::kNoDay && r.day < from) || (to != qm::kNoDay && r.day > to);
  });
  if (o.csv) {
    PrintHistoryCsv(hub.out, history);
  } else if (o.json) {
    hub.out << HistoryJson(history).dump(2) << "\n";
  } else {
    PrintHistoryTable(hub.out, history);
  }
}

}  // namespace

void AddShowCommand(CLI::App& app, Hub& hub) {
  // The options below are bound to members of this object, and the callback holds a share of it,
  // so it lives on after this function returns. hub is held by reference and must outlive the
  // app's parsing.
  auto o = std::make_shared<ShowOptions>();
  CLI::App* cmd = app.add_subcommand(
      "show", "shows the values the last run handed back and the files it wrote, or with NAME "
              "an issue's price history");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  cmd->add_option("NAME", o->name, "the issue whose price history to show");
  // The Option pointers are kept because a value alone does not tell whether it was given: period
  // is "D" either way, and only count() shows that the user typed it.
  CLI::Option* period =
      cmd->add_option("--period", o->period, "the period of the issue's history; D")
          ->type_name("D|W|M")
          ->check(CLI::IsMember({"D", "W", "M"}));
  CLI::Option* from = cmd->add_option("--from", o->from, "the history from this day")
                          ->type_name("DAY")
                          ->check(DayCheck());
  CLI::Option* to =
      cmd->add_option("--to", o->to, "the history to this day")->type_name("DAY")->check(DayCheck());
  CLI::Option* csv =
      cmd->add_flag("--csv", o->csv, "the history as CSV (RFC 4180), a header row first");
  CLI::Option* json = cmd->add_flag(
      "--json", o->json, "as one JSON document (without NAME: what the last run handed back)");
  CLI::Option* chart = cmd->add_flag(
      "--chart", o->chart,
      "the history as a text chart as wide as the terminal (80 columns at least), in braille");
  CLI::Option* ascii = cmd->add_flag("--ascii", o->ascii, "the --chart in plain ASCII");
  CLI::Option* width =
      cmd->add_option("--width", o->width, "the --chart's width in columns; the terminal's")
          ->type_name("COLUMNS")
          ->check(CLI::Range(kTextChartMinWidth, 1000));
  // An exclusion works in both directions, so these two lines cover all three pairs of --csv,
  // --json and --chart.
  csv->excludes(json)->excludes(chart);
  json->excludes(chart);
  cmd->footer("DAY is MM/DD/YY or YYYY-MM-DD.");
  cmd->callback([o, period, from, to, csv, chart, ascii, width, &hub] {
    // Tested first, so --ascii without --chart gets this advice whether or not an issue is named.
    if ((ascii->count() > 0 || width->count() > 0) && chart->count() == 0) {
      hub.Fail(kExitUsage, "--ascii and --width shape the --chart: add --chart");
    } else if (!o->name.empty()) {
      if (o->chart) {
        ShowChart(*o, hub);
      } else {
        ShowHistory(*o, hub);
      }
    } else if (period->count() > 0 || csv->count() > 0 || chart->count() > 0 ||
               from->count() > 0 || to->count() > 0) {
      hub.Fail(kExitUsage,
               "--period, --from, --to, --csv and --chart show an issue's history: name the issue");
    } else {
      ShowHandBack(*o, hub);
    }
  });
}

}  // namespace hub
