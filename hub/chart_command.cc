// hub chart DIR NAME [--period D|W|M] [--from DAY] [--to DAY] [-o FILE]
// [--size WxH] [--log]: an issue's price history drawn into a PNG or an SVG.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/block_io.h"
#include "hub/chart_render.h"
#include "hub/chart_source.h"
#include "hub/commands.h"

namespace hub {

namespace {

// Filled by the command-line parser and read by DrawChart once parsing is over. An empty output or
// size means the default.
struct ChartOptions {
  ChartRequest request;
  std::string period = "D";
  std::string output;
  std::string size;
  bool log = false;
};

// NAME-PERIOD.png, the name's "/" (which would name a folder) as "_".
std::string DefaultOutput(const std::string& name, char period) {
  // "A/B" by the week becomes "A_B-W.png", a file in the current folder.
  std::string file = name + "-" + period + ".png";
  for (char& c : file)
    if (c == '/') c = '_';
  return file;
}

// The extension and the size are checked before data is loaded, so a usage mistake ends with
// kExitUsage and costs no reading; what fails later ends with kExitNotDone.
void DrawChart(ChartOptions& o, Hub& hub) {
  // The parser admits just D, W and M, so there is a first letter to take.
  o.request.period = o.period[0];
  const std::string path =
      o.output.empty() ? DefaultOutput(o.request.name, o.request.period) : o.output;
  const ChartFormat format = ChartFormatFor(path);
  if (format == ChartFormat::kUnknown) {
    hub.Fail(kExitUsage, path + ": the chart is written as PNG (FILE.png) or SVG (FILE.svg)");
    return;
  }
  ChartLook look;
  std::string error;
  if (!o.size.empty() && !ParseChartSize(o.size, look.width, look.height, error)) {
    hub.Fail(kExitUsage, "--size " + error);
    return;
  }
  look.log = o.log;
  ChartSeries series;
  std::string bytes;
  // The order matters: each step runs only if the one before it succeeded, so a series that cannot
  // be loaded or drawn leaves an existing file at path untouched, and error holds the message of
  // the step that failed.
  if (!LoadChartSeries(o.request, series, error) ||
      !RenderChart(series, look, format, bytes, error) ||
      !WriteFileReplacing(path, bytes, 0666, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  hub.out << ChartTitle(series) << "\n";
  if (const std::string notes = ChartNotesLine(series, o.log); !notes.empty())
    hub.out << notes << "\n";
  hub.out << "written      " << path << " (" << (format == ChartFormat::kPng ? "PNG" : "SVG")
          << ", " << look.width << "x" << look.height << ")\n";
}

}  // namespace

void AddChartCommand(CLI::App& app, Hub& hub) {
  // The parser keeps references to these fields and runs the callback after this function has
  // returned, so the options live on the heap and the callback's copy of the pointer keeps them
  // alive. Hub is held by reference and must outlive the parsing.
  auto o = std::make_shared<ChartOptions>();
  CLI::App* cmd = app.add_subcommand(
      "chart", "draws an issue's price history into a PNG or SVG file: bars, volume, open "
               "interest, splits and gaps");
  cmd->add_option("DIR", o->request.dir, "the package folder")->required();
  cmd->add_option("NAME", o->request.name, "the issue")->required();
  cmd->add_option("--period", o->period, "the period of the issue's history; D")
      ->type_name("D|W|M")
      ->check(CLI::IsMember({"D", "W", "M"}));
  cmd->add_option("--from", o->request.from, "the first day to draw; the file's first")
      ->type_name("DAY")
      ->check(DayCheck());
  cmd->add_option("--to", o->request.to, "the last day to draw; the file's last")
      ->type_name("DAY")
      ->check(DayCheck());
  cmd->add_option("-o,--output", o->output,
                  "the file, PNG or SVG by its extension; NAME-PERIOD.png here")
      ->type_name("FILE");
  cmd->add_option("--size", o->size, "the picture's size in pixels; 1200x700")->type_name("WxH");
  cmd->add_flag("--log", o->log, "a logarithmic price scale, for long ranges");
  cmd->footer("DAY is MM/DD/YY or YYYY-MM-DD.");
  cmd->callback([o, &hub] { DrawChart(*o, hub); });
}

}  // namespace hub
