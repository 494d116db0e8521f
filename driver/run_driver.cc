#include "driver/run_driver.h"

#include <string_view>
#include <utility>

#include "driver/decode_escapes.h"
#include "history/history_task.h"
#include "line/call_failure.h"
#include "line/dial_menu.h"
#include "line/logon.h"
#include "line/modem.h"
#include "line/status.h"
#include "line/wait.h"
#include "notes/note_texts.h"
#include "notes/retrieval_log.h"
#include "notes/retrieval_notes.h"
#include "quotes/quote_task.h"
#include "terminal/terminal_session.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/line_settings.h"
#include "run/last_update.h"
#include "run/task_result.h"

namespace qm {

namespace {

// An automated run calls each phone entry at most this often in all,
// unanswered dials and failed logons together: nobody is there to press Esc
// (standard input may be closed), and an unreachable number or an expired
// password would otherwise be called, and tried, for ever.
constexpr int16_t kMaxAutomatedCalls = 3;

// The phone entries by their place, never by their value: Phone1 and Phone2
// may hold the same number.
constexpr int kFirstEntry = 0;
constexpr int kSecondEntry = 1;
constexpr int kNoEntry = -1;

// What the retrieval log says of an automated run that could not log on,
// and of one a stop signal ended before it logged on.
constexpr std::string_view kNoLogonLine = "Could not log on.";
const std::string kNoLogonDetail = "automated run ended; at most " +
                                   std::to_string(kMaxAutomatedCalls) + " calls to each number";
constexpr std::string_view kStoppedLine = "Run stopped.";

// The run's working values.
struct Driver {
  std::string modem_reset, modem_dial, modem_connect, modem_hang_up;
  std::string run_password;
  std::string selected_entry;
  std::string saved_reply;
  bool reply_saved = false;
  std::string answer;
  std::string task_letter;
  bool task_handled = false;
  std::string_view outcome;  // RunOutcome to hand back; set where the run ends
  // An automated run's entry in use and the calls made on each.
  int entry = kNoEntry;
  int16_t calls[2] = {0, 0};
};

enum class Step : int8_t {
  kChoose,       // the dial menu
  kOpen,         // password, line set-up, modem reset, dialling and logon
  kAutoEnd,      // automated run ended without logon
  kNoLogon,      // automated run that could not log on: kAutoEnd, logged
  kUserEnd,      // ended by the user before logon
  kHandBack,
};

// How much an automated run that could not log on lowers AutoRunCount.
constexpr int16_t kAutoRunNoLogon = 4;

bool IsHistoryLetter(const std::string& l) { return l == "N" || l == "s"; }

bool IsQuoteLetter(const std::string& l) {
  return l == "C" || l == "X" || l == "a" || l == "t" || l == "d" || l == "l";
}

bool Automated(const Run& run) { return run.shared.AutoRunCount > 0; }

// The second entry counts for an automated run when it is longer than 6
// characters, whatever it holds.
bool SecondEntryUsable(const Run& run) { return run.shared.Phone2.size() > 6; }

bool CallsLeft(const Driver& d, int entry) { return d.calls[entry] < kMaxAutomatedCalls; }

void UseEntry(Run& run, Driver& d, int entry) {
  d.entry = entry;
  d.selected_entry = entry == kFirstEntry ? run.shared.Phone1 : run.shared.Phone2;
}

// The entry an automated run calls next: the two by turns, starting with
// Phone1, each while it has calls left. False when neither has.
bool NextAutomatedEntry(Run& run, Driver& d) {
  const bool second = SecondEntryUsable(run) && CallsLeft(d, kSecondEntry);
  int next = kNoEntry;
  if (d.entry == kFirstEntry && second)
    next = kSecondEntry;
  else if (CallsLeft(d, kFirstEntry))
    next = kFirstEntry;
  else if (second)
    next = kSecondEntry;
  if (next == kNoEntry) return false;
  UseEntry(run, d, next);
  return true;
}

// The D/R question of status 302 or 304, answered D without asking in an
// automated run.
void AskDialAgain(Run& run, Driver& d) {
  if (run.shared.AutoRunCount != 0) {
    d.answer = "D";
    return;
  }
  d.answer = AskChoice(run.p, "R", "D");
  ShowCursor(run.p.screen, false);
  Color(run.p.screen, 7, run.shared.BackColor);
}

// A line that cannot be opened is named with the system's reason on standard
// error and in the trace, in autolog.dat during an automated run, and in
// LineError for the menu program; the screen says it as status 300 does.
void ReportUnopenedLine(Run& run, const std::string& port, const std::string& error) {
  const std::string why = error.empty() ? std::string("no reason given") : error;
  run.shared.LineError = why;
  TellUser(run.p, Notice::kError, "qmlink: cannot open the line of port " + port + ": " + why);
  if (Automated(run)) AppendRunLine(run, "Line not opened.", "port " + port + ": " + why);
}

void CloseLine(Run& run) {
  RunStep(run.p.errors, MainErrorHandler(run), [&] { run.p.CloseLine(); });
}

// A letter that names no task hands its record back as if a task had left
// it: a first "h" closes the line without "DISC", and the rest is taken as
// notes.
TaskResult ResultOfNoTask(const std::string& record) {
  TaskResult result;
  result.line_lost = !record.empty() && record[0] == kLineLostMark;
  if (!record.empty()) result.notes = record.substr(1);
  return result;
}

// Sends "DISC" (unless the carrier was lost), hangs up, reports the notes or
// the closing message, and writes the task's result into TaskRecord.
void Finish(Run& run, Driver& d, TaskResult result) {
  SharedBlock& sh = run.shared;
  const Handler main = MainErrorHandler(run);
  if (!result.line_lost) {
    TraceStepOf(run, TraceStep::kDisconnect);
    RunStep(run.p.errors, main, [&] { run.p.LineSend("DISC" + sh.Cr); });
    Pause(run.p, 1);
    HangUp(run, d.modem_hang_up);
  } else {
    CloseLine(run);
  }
  ShowStatus(run, kStatusBox);
  sh.RunNotes = result.notes;
  if (!result.notes.empty()) {
    ShowRetrievalNotes(run, result.notes);
    if (sh.AbortMark == kAbortMark) {
      sh.AbortMark.clear();
      result.hand_back.clear();
    }
  } else if (!d.task_handled) {
    Screen& s = run.p.screen;
    Locate(s, 22, 9);
    Print(s, "Retrieval complete. No problems noted.");
    Locate(s, 23, 9, true);
    Print(s, "Press any key for menu.");
    d.answer = WaitKey(run.p);
  }
  sh.TaskRecord = result.hand_back;
}

// Runs the task that the task letter names, once logged on.
void RunTask(Run& run, Driver& d) {
  if (d.task_letter == "T") run.p.Tone(300, 1);
  SettleLine(run, 2);
  d.task_handled = false;
  TaskResult result;
  if (d.task_letter == "T") {
    result = TerminalSession(run);
    d.task_handled = true;
    ClearScreen(run.p.screen);
    ShowStatus(run, kStatusBox);
  } else if (IsQuoteLetter(d.task_letter)) {
    result = RunQuoteTask(run);
    d.task_handled = true;
  } else if (IsHistoryLetter(d.task_letter)) {
    run.shared.LastReply = d.saved_reply;
    result = RunHistoryTask(run);
    // An automated run has nobody to press a key: the task has logged its
    // completion itself.
    d.task_handled = Automated(run);
  } else {
    result = ResultOfNoTask(run.shared.TaskRecord);
  }
  Finish(run, d, std::move(result));
}

// Line set-up, dialling and logon; returns the next step.
Step OpenDialLogon(Run& run, Driver& d) {
  SharedBlock& sh = run.shared;
  Platform& p = run.p;
  for (;;) {
    if (!d.selected_entry.empty() && d.selected_entry[0] != kManualNetworkDigit &&
        d.run_password.empty()) {
      EnterPassword(run, d.run_password);
    }
    if (d.run_password == sh.EscKey) return Step::kUserEnd;
    const std::string open_text = OpenTextFor(sh.ComPort, sh.BaudCode);
    // A line left open by an interrupted dial is closed before it is opened
    // again, so that the second open does not fail.
    CloseLine(run);
    bool opened = false;
    std::string line_error;
    try {
      LineSettings settings;
      if (!ParseOpenText(open_text, settings))
        throw PlatformError{kErrBadFileName, "bad open text " + open_text};
      p.OpenLine(settings);
      opened = true;
    } catch (const PlatformError& e) {
      opened = false;
      line_error = e.detail;
    }
    if (!opened) {
      ReportUnopenedLine(run, sh.ComPort, line_error);
      d.outcome = kOutcomeLineNotOpened;
      ShowStatus(run, kStatusCannotOpenLine);
      SetLineWindow(run, kWindowWholeArea);
      d.answer = WaitKey(p);
      ResetWindow(p.screen);
      return Step::kHandBack;
    }
    SetLineWindow(run, kWindowFresh);
    ResetModem(run, d.modem_reset);
    Pause(p, 2.5);
    // The menu program's value, saved once: on a later pass LastReply holds
    // what the previous call's waits received.
    if (!d.reply_saved) {
      d.saved_reply = sh.LastReply;
      d.reply_saved = true;
    }
    if (d.entry != kNoEntry) ++d.calls[d.entry];

    int16_t outcome = 0;
    if (d.selected_entry.size() > 3 && sh.DialMode != "M") {
      outcome = DialNumber(run, d.selected_entry, d.modem_dial, d.modem_connect);
    } else {
      outcome = ManualSession(run, "p", kAltPKey, kAltQKey, kAltMKey) == kManualGoOn
                    ? kDialConnected
                    : kDialEsc;
    }
    if (outcome == kDialEsc) {
      HangUp(run, d.modem_hang_up);
      if (Automated(run)) {
        sh.AutoRunCount = 0;
        return Step::kAutoEnd;
      }
      ShowStatus(run, kStatusInterrupted);
      return Step::kChoose;
    }
    if (outcome == kDialNoAnswer) {
      HangUp(run, d.modem_hang_up);
      ShowStatus(run, kStatusNoAnswer);
      ShowCursor(p.screen, true);
      AskDialAgain(run, d);
      if (d.answer == "D") {
        CloseLine(run);
        return Step::kChoose;
      }
      return Step::kUserEnd;
    }

    const char digit = d.selected_entry.empty() ? '\0' : d.selected_entry[0];
    bool logged_on = false;
    if (d.selected_entry.size() < 3 || digit == kManualNetworkDigit) {
      logged_on = ManualSession(run, "t", kAltPKey, kAltQKey, kAltMKey) == kManualGoOn;
    } else if (digit == kTymnetNetworkDigit) {
      logged_on = TymnetLogon(run, d.run_password) == kLogonDone;
      if (logged_on) ShowStatus(run, kStatusTymnetLoggedOn);
    } else {
      logged_on = TelenetLogon(run, d.run_password) == kLogonDone;
      if (logged_on) ShowStatus(run, kStatusTelenetLoggedOn);
    }
    if (!logged_on) {
      if (Automated(run)) {
        // The second entry is tried by its place: compared by value, equal
        // entries would send the run back here for ever.
        if (d.entry == kFirstEntry && SecondEntryUsable(run) && CallsLeft(d, kSecondEntry)) {
          UseEntry(run, d, kSecondEntry);
          CloseLine(run);
          continue;
        }
        return Step::kNoLogon;
      }
      HangUp(run, d.modem_hang_up);
      ShowStatus(run, kStatusLogonFailedAsk);
      ShowCursor(p.screen, true);
      AskDialAgain(run, d);
      ShowCursor(p.screen, false);
      Color(p.screen, 7, sh.BackColor);
      if (d.answer == "D") {
        CloseLine(run);
        return Step::kChoose;
      }
      return Step::kUserEnd;
    }
    d.outcome = kOutcomeTaskRun;
    RunTask(run, d);
    return Step::kHandBack;
  }
}

}  // namespace

std::string OpenTextFor(const std::string& com_port, const std::string& baud_code) {
  const std::string baud = baud_code == "1" ? "1200" : baud_code == "2" ? "2400" : "300";
  return "com" + com_port + ":" + baud + ",E,7,1,BIN,CD0,CS0,DS0,RB8192,RS";
}

void RunDriver(Run& run) {
  SharedBlock& sh = run.shared;
  Driver d;
  d.modem_reset = DecodeEscapes(sh.ResetCommand);
  d.modem_dial = DecodeEscapes(sh.DialPrefix);
  d.modem_connect = DecodeEscapes(sh.ConnectText);
  d.modem_hang_up = DecodeEscapes(sh.HangUpCommand);
  d.run_password = sh.Password;
  sh.EscKey = kEsc;
  d.task_letter = sh.TaskRecord.substr(0, 1);
  const bool automated = Automated(run);
  // What is handed back beside the shared values tells of this run alone.
  sh.RunOutcome.clear();
  sh.LineError.clear();
  sh.LogonError.clear();
  sh.RunNotes.clear();

  Step step = Step::kChoose;
  while (step != Step::kHandBack) {
    switch (step) {
      case Step::kChoose:
        DialMenu(run, d.selected_entry);
        if (sh.Phone1.empty() && sh.Phone2.empty()) d.outcome = kOutcomeNoNumbers;
        step = d.selected_entry == sh.EscKey ? Step::kUserEnd : Step::kOpen;
        // An automated run chooses by place and counts its calls.
        if (step == Step::kOpen && Automated(run) && !NextAutomatedEntry(run, d))
          step = Step::kNoLogon;
        break;
      case Step::kOpen:
        step = OpenDialLogon(run, d);
        break;
      case Step::kNoLogon: {
        // Nobody saw the run give up: the log says so, and why the last call
        // failed.
        const char* why = CallFailureText(LastCallFailure(run));
        AppendRunLine(run, std::string(kNoLogonLine),
                      kNoLogonDetail + (*why != '\0' ? std::string("; the last: ") + why : ""));
        step = Step::kAutoEnd;
        break;
      }
      case Step::kAutoEnd:
        // The count is 0 only when the user interrupted the dial.
        if (d.outcome.empty()) d.outcome = sh.AutoRunCount == 0 ? kOutcomeLeft : kOutcomeNoLogon;
        sh.AutoRunCount = static_cast<int16_t>(sh.AutoRunCount - kAutoRunNoLogon);
        step = Step::kHandBack;
        break;
      case Step::kUserEnd:
        // An answer means the D/R question after a call that failed.
        if (d.outcome.empty()) d.outcome = d.answer.empty() ? kOutcomeLeft : kOutcomeNoLogon;
        if (d.task_letter == "a" || d.task_letter == "t" || d.task_letter == "d") {
          try {
            // The current folder's copy, not the one under DataPath: a run
            // given up before it logged on must not destroy the quote
            // task's continuation, which a later run can still resume.
            DeleteFile(run.p, std::string(kLastUpdateName));
          } catch (const PlatformError&) {
            // A continuation record that cannot be deleted is left alone.
          }
        }
        step = Step::kHandBack;
        break;
      case Step::kHandBack:
        break;
    }
  }
  sh.LastReply = d.saved_reply;
  sh.RunOutcome = std::string(d.outcome);
  if (d.outcome == kOutcomeNoLogon) sh.LogonError = CallFailureText(LastCallFailure(run));
  // Nobody watched an automated run: a line that failed on the way is left
  // in the log with the time, and so is a stop signal that ended the run
  // before a task could log its notes.
  if (automated && !run.p.line_failure.empty())
    AppendRunLine(run, "Line failed.", run.p.line_failure);
  if (automated && StoppedBySignal(run.p) && d.outcome != kOutcomeTaskRun)
    AppendRunLine(run, std::string(kStoppedLine), StopText(run.p) + " before logon");
  CloseLine(run);
  Color(run.p.screen, 7, sh.BackColor);
}

}  // namespace qm
