#include "history/tickvault_pass.h"

#include <string_view>
#include <vector>

#include "history/history_notes.h"
#include "history/history_pass.h"
#include "history/history_request.h"
#include "history/request_planning.h"
#include "history/split_basis.h"
#include "history/split_years.h"
#include "history/tickvault_page.h"
#include "history/update_rules.h"
#include "line/reply_text.h"
#include "line/status.h"
#include "line/wait.h"
#include "platform/dates.h"

namespace qm {

namespace {

constexpr char kNone[] = " ";  // no previous period or range yet
constexpr char kReenter[] = "/T";

// The dialogue's state between entries.
struct Dialogue {
  std::string period = kNone;
  std::string range = kNone;
  std::string previous_period = kNone;
  std::string previous_range = kNone;
  bool reentered = false;  // "/T" was sent since the last completed issue
};

void NoteNoTickvault(HistoryTask& task) {
  task.notes += std::string(kIssueKeyLength, ' ') + kNoteNoTickvault;
}

// One step of the menu: false, with the error value set, when it failed.
// Failures of the database's entry, and of the menu answers after their
// retry, mean TICKVAULT is not available; but for Esc and a lost carrier,
// whose own notes say what happened, and say nothing of the database.
bool MenuStep(Run& run, HistoryTask& task, std::string_view text, int16_t line_limit, bool entry) {
  if (SendHistoryRequest(run, task, text, line_limit, Retry::kOnce)) return true;
  task.error_value = task.status;
  const bool stopped = task.status == kReplyEsc || task.status == kReplyCarrierLost;
  if ((entry || task.retried) && !stopped) NoteNoTickvault(task);
  return false;
}

// Enters the database (or re-enters it after "/T") up to the period prompt.
bool EnterDatabase(Run& run, HistoryTask& task, Dialogue& d) {
  if (task.request == kReenter) d.reentered = true;
  if (!MenuStep(run, task, task.request, kQuoteLineLimit, true)) return false;
  if (!Holds(task.reply, "FOR DETAILS")) {
    NoteNoTickvault(task);
    return false;
  }
  if (!MenuStep(run, task, "2", kMenuLineLimit, false)) return false;
  if (ScrollMode(task) && !MenuStep(run, task, "/SCROLL", kMenuLineLimit, false)) return false;
  // The database starts its prompts afresh: nothing of the previous entry's
  // period and range stands any more.
  d.previous_period = d.previous_range = kNone;
  d.period = d.range = kNone;
  return true;
}

// A prompt answer; false (the error value set) when its wait failed.
bool Answer(Run& run, HistoryTask& task, std::string_view text) {
  if (SendHistoryRequest(run, task, text, kMenuLineLimit, Retry::kNever)) return true;
  task.error_value = task.status;
  return false;
}

enum class Prompts : int8_t {
  kAnswered = 0,
  kPeriodFailed = 1,  // the period answer failed: on to the end of the entry
  kPassEnds = 2,
};

// Steps the dialogue from where the previous entry left it to the issue
// prompt for this entry's period and range.
Prompts AnswerPrompts(Run& run, HistoryTask& task, const Dialogue& d) {
  const bool period_changed = d.period != d.previous_period;
  if (Holds(task.reply, "ssue:") &&
      ((period_changed && d.previous_period != kNone) ||
       (d.range != d.previous_range && d.previous_range != kNone)) &&
      !Answer(run, task, "")) {
    return Prompts::kPassEnds;
  }
  if (Holds(task.reply, "End Date") && period_changed && d.previous_period != kNone &&
      !Answer(run, task, "")) {
    return Prompts::kPassEnds;
  }
  if (Holds(task.reply, "aily") && period_changed && !Answer(run, task, d.period))
    return Prompts::kPeriodFailed;
  if (Holds(task.reply, "End Date") && !Answer(run, task, d.range)) return Prompts::kPassEnds;
  return Prompts::kAnswered;
}

void ContinuePages(Run& run, HistoryTask& task) {
  if (!ScrollMode(task) && !Holds(task.reply, "search"))
    RunStep(run.p.errors, task.line_handler, [&] { run.p.LineSend(run.shared.Cr); });
  AwaitPage(run, task, kIssueLineLimit);
}

// Scrolled pages come one after another, and a wait ends with the chunk that
// holds a page's end mark: the next page may begin within it, a line cut in
// two. What follows the reply's last CR is kept and put in front of the next
// reply, so that every line is read whole.
void HoldBackCutLine(HistoryTask& task, std::string& held) {
  const size_t cr = task.reply.rfind('\r');
  if (cr == std::string::npos) return;
  held = task.reply.substr(cr + 1);
  task.reply.resize(cr + 1);
}

// Where the report's lines begin in the reply at hand: after the header of
// the first page; once a page was read, the whole reply. A wait ends with the
// chunk that holds a page's end mark, wherever the line's pieces fell, so a
// reply may begin with the lines of a page whose head came with the reply
// before, and go on into the next page: a head within a reply is passed over
// as any line without a date is, never the lines before it.
int32_t ReportStart(const HistoryTask& task) {
  return task.page_read ? 0 : Find(task.reply, "Cls/Bid");
}

// The issue's pages, from the reply to its symbol (or, when no symbol could
// be sent, from the next page) to the issue prompt, a rejection, or a failed
// wait.
void ReadIssuePages(Run& run, HistoryTask& task, bool symbol_sent) {
  if (!symbol_sent) ContinuePages(run, task);
  std::string held;
  for (int32_t pages = 0;; ++pages) {
    task.reply.insert(0, held);
    held.clear();
    if (pages == kMaxPagesPerIssue) task.status = kReplyLineLimit;
    if (task.status < 0) {
      task.error_value = task.status;
      ParseTickvaultPage(task, ReportStart(task));
      return;
    }
    const bool no_pricing = Holds(task.reply, "No pricing av");
    if (no_pricing || Holds(task.reply, "not found") || Holds(task.reply, "invalid") ||
        Holds(task.reply, "Invalid")) {
      NoteProblem(task, no_pricing ? kNoteNoPricing : kNoteSymbolInError);
      ShowStatus(run, kStatusBox);
      if (!Holds(task.reply, "ssue:") && !Answer(run, task, "")) return;
    } else if (Holds(task.reply, "Cls/Bid") || task.page_read) {
      if (!Holds(task.reply, "ssue:")) HoldBackCutLine(task, held);
      ParseTickvaultPage(task, ReportStart(task));
    }
    if (Holds(task.reply, "ssue:")) return;
    task.page_read = true;
    ContinuePages(run, task);
  }
}

// The entry's symbol and pages, once the issue is prepared.
void FetchIssue(Run& run, HistoryTask& task) {
  const bool symbol_sent = Holds(task.reply, "Issue:");
  if (symbol_sent) {
    SendHistoryRequest(run, task, TickvaultSymbol(task.issue.type, ServiceSymbol(task.issue)),
                       kIssueLineLimit, Retry::kNever);
  }
  ReadIssuePages(run, task, symbol_sent);
}

}  // namespace

int16_t SpeedThresholdFor(const std::string& baud_code) {
  if (baud_code == "3") return 1000;
  if (baud_code == "1") return 1500;
  if (baud_code == "2") return 2200;
  return 0;
}

int32_t MeasureLoopsPerSecond(Platform& p, int32_t enough) {
  const double start = p.Clock();
  int32_t rounds = 0;
  while (rounds < enough && ElapsedSince(p, start) < 1) ++rounds;
  return rounds;
}

bool ScrollMode(const HistoryTask& task) { return task.loops_per_second > task.speed_threshold; }

std::string TickvaultSymbol(char type, const std::string& symbol) {
  switch (type) {
    case 'X':
      if (symbol == "IND") return "110";
      if (symbol == "TRN") return "111";
      if (symbol == "UTL") return "112";
      if (symbol == "65") return "113";
      return symbol + ".I";
    case 'O': return "-" + symbol;
    case 'T': return "#" + symbol;
    case 'B': return "/" + symbol;
    case 'S':
      if (!symbol.empty() && symbol[0] >= '1' && symbol[0] <= '8') return symbol.substr(1);
      return symbol;
    default: return symbol;
  }
}

void RunTickvaultPass(Run& run, HistoryTask& task) {
  task.db = Database::kTickvault;
  task.issue_key = std::string(kIssueKeyLength, ' ');
  task.request = "//TICKVAULT";
  Dialogue d;
  const std::vector<size_t> taken = TakenEntries(run, task, task.db);
  for (size_t at = 0; at < taken.size() && !FailureRecorded(run); ++at) {
    BeginEntry(task, taken, at);
    d.previous_period = d.period;
    d.previous_range = d.range;
    ShowStatus(run, kStatusBox);
    if (!task.request.empty()) {
      const bool entered = EnterDatabase(run, task, d);
      task.request.clear();
      if (!entered) {
        task.last_of_issue = true;
        EndEntry(run, task);
        return;
      }
    }
    if (GroupGivenUp(task) || !PrepareIssue(run, task, taken, at)) {
      if (!EndEntry(run, task)) return;
      continue;
    }
    if (task.new_issue) SizeAndLoad(run, task);
    if (FailureRecorded(run)) return;
    const HistoryEntry& e = task.entry;
    task.page_read = task.regular_line_read = task.data_received = false;
    task.first_priced = task.first_delivered = 0;
    task.newest_compared = task.oldest_compared = {};
    task.earliest_day = e.to_day;
    const int16_t report_first = e.marker > kMaxPageMarker ? e.from_day : task.range_start;
    d.period = std::string(1, e.period);
    d.range = DayToDate(report_first) + "," + DayToDate(e.to_day);
    bool fetch = true;
    bool waits = false;  // the entry is left for the next run as it is
    switch (AnswerPrompts(run, task, d)) {
      case Prompts::kAnswered: break;
      case Prompts::kPeriodFailed: fetch = false; break;
      case Prompts::kPassEnds:
        EndEntry(run, task);
        return;
    }
    if (fetch) {
      switch (AskSplitYears(run, task, report_first, e.to_day)) {
        case SplitYears::kTold: break;
        case SplitYears::kUnavailable: fetch = false; waits = true; break;
        case SplitYears::kFailed: fetch = false; break;
      }
    }
    if (fetch) {
      FetchIssue(run, task);
      NoteUntoldSplits(task);
      // A report is as traded: adjusted for the splits told, it is brought
      // to the basis of the quote history's records, or the issue is noted
      // and left.
      if (SettleBasis(run, task, taken, at) != Basis::kUnknown && !FailureRecorded(run)) {
        if (task.data_received) MergeEntry(task);
        MoveOnTickvaultEntry(task);
      }
      if (FailureRecorded(run)) return;
    }
    if (task.status == kReplyIdle && !d.reentered) {
      // The issue is written as it stands and noted; the entry stays pending
      // for the next run, and this run re-enters the database for the next.
      NoteProblem(task, kNoteCommunications);
      task.last_of_issue = true;
      task.request = kReenter;
      task.status = 0;
      task.error_value = kGoOn;
    } else if (task.status >= 0 && !waits) {
      task.entry.state = kEntryFinished;
      d.reentered = false;
    }
    if (!EndEntry(run, task) || !PassGoesOn(task)) return;
  }
}

}  // namespace qm
