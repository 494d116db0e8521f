/*
 * Turns what the user asked for into a ChartSeries. LoadChartSeries reads the block, the issue's
 * history and the retrieval log in turn and passes the records, the range and the noted splits to
 * BuildChartSeries; ParseDay reads the range's days for it and for DayCheck.
 */
#include "hub/chart_source.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "hub/block_io.h"
#include "hub/history_view.h"
#include "notes/retrieval_log.h"
#include "platform/dates.h"

namespace hub {

int16_t ParseDay(const std::string& text) {
  int y = 0, m = 0, d = 0;
  size_t used = 0;
  // The length rules out 2026-9-1; 2026-09-01 is rewritten as 09/01/2026 for DateToDay.
  if (text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%zn", &y, &m, &d, &used) == 3 &&
      used == text.size()) {
    char us[16];
    std::snprintf(us, sizeof us, "%02d/%02d/%04d", m, d, y);
    return qm::DateToDay(us);
  }
  if (text.empty() || text.find_first_not_of("0123456789/") != std::string::npos)
    return qm::kNoDay;
  return qm::DateToDay(text);
}

CLI::Validator DayCheck() {
  return CLI::Validator(
      [](std::string& text) {
        return ParseDay(text) != qm::kNoDay
                   ? std::string()
                   : "\"" + text + "\" is not a day MM/DD/YY or YYYY-MM-DD";
      },
      "");
}

bool LoadChartSeries(const ChartRequest& r, ChartSeries& series, std::string& error) {
  qm::SharedBlock block;
  Json json;
  IssueHistory history;
  if (!ReadBlock(r.dir, block, json, error) ||
      !ReadIssueHistory(block.IssueFile, block.HistoryPath, r.name, r.period, history, error))
    return false;
  if (error = HistoryFileProblem(history); !error.empty()) return false;
  // Unreadable text gives kNoDay too, the same as an empty option, so DayCheck has to refuse it
  // beforehand.
  const int16_t from = r.from.empty() ? qm::kNoDay : ParseDay(r.from);
  const int16_t to = r.to.empty() ? qm::kNoDay : ParseDay(r.to);
  if (from != qm::kNoDay && to != qm::kNoDay && from > to) {
    error = "--from " + r.from + " is after --to " + r.to;
    return false;
  }
  std::string log;
  // A log that cannot be read is no error: the chart is drawn without noted splits.
  if (!ReadWholeFile(r.dir + "/" + qm::kRetrievalLogPath, log)) log.clear();
  return BuildChartSeries(history, from, to,
                          NotedSplits(log, r.name, history.issue.type),
                          series, error);
}

}  // namespace hub
