// hub history DIR [--period D|W|M] [--from MM/DD/YY] [--to MM/DD/YY] [--auto]
// [NAME...]: a history task for the chosen issues, run by qmlink as `hub run`
// runs a task, and what each issue's history gained.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/history_view.h"
#include "hub/package.h"
#include "hub/run_task.h"
#include "line/reply_text.h"
#include "notes/retrieval_log.h"
#include "platform/dates.h"
#include "run/issue_record.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Filled while the command line is parsed and read later by RunHistory. An empty string or an
// empty names list means the option was not given, and ChooseHistoryIssues then applies its
// default.
struct HistoryOptions {
  RunChoices choices;
  std::string period;
  std::string from, to;
  bool automated = false;
  std::vector<std::string> names;
};

// An unreadable file and an empty one look the same here, so the report after a run shows less
// instead of failing.
std::string FileOrEmpty(const std::string& path) {
  std::string bytes;
  return ReadWholeFile(path, bytes) ? bytes : "";
}

// Reads the block and the issue file, has ChooseHistoryIssues pick records and day ranges, runs
// them as one task, then reads the issue file again to compare counts. Each early return leaves
// the later steps undone.
void RunHistory(const HistoryOptions& o, Hub& hub) {
  qm::SharedBlock block;
  Json json;
  std::string error;
  if (!ReadBlock(o.choices.dir, block, json, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  std::string issues;
  if (!ReadWholeFile(block.IssueFile, issues)) {
    hub.Fail(kExitNotDone, block.IssueFile + ": cannot read the issue file");
    return;
  }
  HistoryChoice choice;
  // 0 stands for every period. The option's check admits only D, W or M, so the first character is
  // the whole value.
  choice.period = o.period.empty() ? 0 : o.period[0];
  choice.from = o.from;
  choice.to = o.to;
  choice.names = o.names;
  std::vector<ChosenIssue> chosen;
  if (!ChooseHistoryIssues(issues, choice, TodayText(), chosen, error)) {
    hub.Fail(kExitUsage, error);
    return;
  }
  // A name without a record has already failed above, so an empty list is not a mistyped name and
  // the command ends without an error.
  if (chosen.empty()) {
    hub.out << "the chosen issues' histories are up to date: nothing to fetch\n";
    return;
  }

  Task task;
  task.letter = "N";
  // The record starts with "N ", and the letter is already in task.letter, so only the blank and
  // the entries go into the parameters.
  task.parameters = HistoryTaskRecord(chosen).substr(1);
  task.automated = o.automated;
  const std::string log_path = (fs::path(o.choices.dir) / qm::kRetrievalLogPath).string();
  // The log only grows, run after run: its size is enough to tell this
  // run's notes from the rest.
  std::error_code ec;
  // Must be taken before the run. When the size cannot be read, 0 is used and the whole log counts
  // as new.
  const std::uintmax_t log_size = fs::file_size(log_path, ec);
  const size_t log_before = ec ? 0 : static_cast<size_t>(log_size);
  if (!RunTaskInPackage(task, o.choices, block, json, hub)) return;

  // What each issue's history gained, and the run's notes.
  const std::string after = FileOrEmpty(block.IssueFile);
  for (const ChosenIssue& c : chosen) {
    // Record numbers count from 1, so record 2 starts one record length into the file.
    const size_t at = static_cast<size_t>(c.record_number - 1) * qm::kIssueRecordLength;
    // Skips a record that does not lie whole in the file as read after the run, including when the
    // file could not be read at all.
    if (at + qm::kIssueRecordLength > after.size()) continue;
    const qm::IssueRecord now = qm::DecodeIssueRecord(after.substr(at, qm::kIssueRecordLength));
    // c.issue was decoded before the run, so it still carries the old count, while now carries the
    // new one.
    hub.out << qm::TrimTrailing(now.name) << " " << now.period << ": " << c.issue.record_count
            << " records before, " << now.record_count << " now";
    if (now.record_count > 0)
      hub.out << " (" << qm::DayToDate(now.first_day) << " to " << qm::DayToDate(now.last_day) << ")";
    hub.out << "\n";
  }
  const std::string log = FileOrEmpty(log_path);
  // Also guards the substr below, which throws when its start lies beyond the end of the string.
  if (log.size() > log_before) {
    std::string added = log.substr(log_before);
    std::erase(added, '\r');
    hub.out << added;
  }
}

}  // namespace

void AddHistoryCommand(CLI::App& app, Hub& hub) {
  // The callback holds a copy of this shared pointer, which keeps the options alive after this
  // function returns. The hub is held by reference and must outlive the parse.
  auto o = std::make_shared<HistoryOptions>();
  CLI::App* cmd = app.add_subcommand(
      "history", "fetches price history for issues of the issue file (a history task, letter N), "
                 "shows what each issue's history gained");
  cmd->add_option("DIR", o->choices.dir, "the package folder")->required();
  cmd->add_option("NAME", o->names, "the issues by name; all when none is named");
  cmd->add_option("--period", o->period, "only the issue records of this period; all periods")
      ->type_name("D|W|M")
      ->check(CLI::IsMember({"D", "W", "M"}));
  cmd->add_option("--from", o->from,
                  "the first day to fetch; the day after the issue's last stored day, else a "
                  "year (weekly two, monthly ten) before the last")
      ->type_name("MM/DD/YY")
      ->check(QuoteDateCheck());
  cmd->add_option("--to", o->to, "the last day to fetch; the trading day before today")
      ->type_name("MM/DD/YY")
      ->check(QuoteDateCheck());
  cmd->add_flag("--auto", o->automated, "an automated (unattended) run");
  AddRunChoiceOptions(*cmd, o->choices);
  cmd->callback([o, &hub] { RunHistory(*o, hub); });
}

}  // namespace hub
