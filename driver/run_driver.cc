#include "driver/run_driver.h"

#include "driver/decode_escapes.h"
#include "line/dial_menu.h"
#include "line/logon.h"
#include "line/modem.h"
#include "line/status.h"
#include "line/wait.h"
#include "notes/retrieval_notes.h"
#include "quotes/quote_task.h"
#include "terminal/terminal_session.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/line_settings.h"

namespace qm {

namespace {

// The run's working values.
struct Driver {
  std::string modem_reset, modem_dial, modem_connect, modem_hang_up;
  std::string run_password;
  std::string selected_entry;
  std::string saved_reply;
  std::string answer;
  std::string return_record;
  std::string task_letter;
  bool task_handled = false;
};

enum class Step : int8_t {
  kChoose,       // the dial menu
  kOpen,         // password, line set-up, modem reset, dialling and logon
  kAutoEnd,      // automated run ended without logon
  kUserEnd,      // ended by the user before logon
  kHandBack,
};

bool IsQuoteLetter(const std::string& l) {
  return l == "C" || l == "X" || l == "a" || l == "t" || l == "d" || l == "l";
}

bool Automated(const Run& run) { return run.shared.AutoRunCount > 0; }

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

void CloseLine(Run& run) {
  RunStep(run.p.errors, MainErrorHandler(run), [&] { run.p.CloseLine(); });
}

// Sends "DISC" (unless the carrier was lost), hangs up, and reports the notes
// or the closing message.
void Finish(Run& run, Driver& d) {
  SharedBlock& sh = run.shared;
  const Handler main = MainErrorHandler(run);
  if (sh.TaskRecord.substr(0, 1) != "h") {
    RunStep(run.p.errors, main, [&] { run.p.LineSend("DISC" + sh.Cr); });
    Pause(run.p, 1);
    HangUp(run, d.modem_hang_up);
  } else {
    CloseLine(run);
  }
  ShowStatus(run, 0);
  if (!sh.TaskRecord.empty()) sh.TaskRecord.erase(0, 1);
  if (!sh.TaskRecord.empty()) {
    ShowRetrievalNotes(run, sh.TaskRecord);
    if (sh.AbortMark == "abort") {
      sh.AbortMark.clear();
      d.return_record.clear();
    }
  } else if (!d.task_handled) {
    Screen& s = run.p.screen;
    Locate(s, 22, 9);
    Print(s, "Retrieval complete. No problems noted.");
    Locate(s, 23, 9, true);
    Print(s, "Press any key for menu.");
    d.answer = WaitKey(run.p);
  }
  sh.TaskRecord = d.return_record;
}

// Runs the task that the task letter names, once logged on.
void RunTask(Run& run, Driver& d) {
  if (d.task_letter == "T") run.p.Tone(300, 1);
  SettleLine(run, 2);
  d.return_record.clear();
  d.task_handled = false;
  if (d.task_letter == "T") {
    TerminalSession(run);
    run.shared.TaskRecord.clear();
    d.task_handled = true;
    ClearScreen(run.p.screen);
    ShowStatus(run, 0);
  }
  if (IsQuoteLetter(d.task_letter)) {
    d.return_record = run.shared.TaskRecord.substr(0, 9);
    RunQuoteTask(run);
    d.return_record += "updat";
    d.task_handled = true;
  }
  // The history task joins the dispatch when it lands; until then its
  // letters run no task.
  Finish(run, d);
}

// Line set-up, dialling and logon; returns the next step.
Step OpenDialLogon(Run& run, Driver& d) {
  SharedBlock& sh = run.shared;
  Platform& p = run.p;
  for (;;) {
    if (!d.selected_entry.empty() && d.selected_entry[0] != '3' && d.run_password.empty()) {
      EnterPassword(run, d.run_password);
    }
    if (d.run_password == sh.EscKey) return Step::kUserEnd;
    const std::string open_text = OpenTextFor(sh.ComPort, sh.BaudCode);
    // A line left open by an interrupted dial is closed before it is opened
    // again, so that the second open does not fail.
    CloseLine(run);
    bool opened = false;
    try {
      LineSettings settings;
      if (!ParseOpenText(open_text, settings))
        throw PlatformError{kErrBadFileName, "bad open text " + open_text};
      p.OpenLine(settings);
      opened = true;
    } catch (const PlatformError&) {
      opened = false;
    }
    if (!opened) {
      ShowStatus(run, 300);
      SetLineWindow(run, 0);
      d.answer = WaitKey(p);
      ResetWindow(p.screen);
      return Step::kHandBack;
    }
    SetLineWindow(run, -1);
    ResetModem(run, d.modem_reset);
    Pause(p, 2.5);
    d.saved_reply = sh.LastReply;

    int16_t outcome = 0;
    if (d.selected_entry.size() > 3 && sh.DialMode != "M") {
      outcome = DialNumber(run, d.selected_entry, d.modem_dial, d.modem_connect);
    } else {
      outcome = ManualSession(run, "p", kAltPKey, kAltQKey, kAltMKey);
    }
    if (outcome == -1) {
      HangUp(run, d.modem_hang_up);
      if (Automated(run)) {
        sh.AutoRunCount = 0;
        return Step::kAutoEnd;
      }
      ShowStatus(run, 301);
      return Step::kChoose;
    }
    if (outcome == -2) {
      HangUp(run, d.modem_hang_up);
      ShowStatus(run, 302);
      ShowCursor(p.screen, true);
      AskDialAgain(run, d);
      if (d.answer == "D") {
        CloseLine(run);
        return Step::kChoose;
      }
      return Step::kUserEnd;
    }

    const char digit = d.selected_entry.empty() ? '\0' : d.selected_entry[0];
    if (d.selected_entry.size() < 3 || digit == '3') {
      outcome = static_cast<int16_t>(ManualSession(run, "t", kAltPKey, kAltQKey, kAltMKey) + 1);
    } else if (digit == '1') {
      outcome = TymnetLogon(run, d.run_password);
      if (outcome == 1) ShowStatus(run, 503);
    } else {
      outcome = TelenetLogon(run, d.run_password);
      if (outcome == 1) ShowStatus(run, 522);
    }
    if (outcome != 1) {
      if (Automated(run)) {
        if (d.selected_entry == sh.Phone1 && sh.Phone2.size() > 6) {
          d.selected_entry = sh.Phone2;
          CloseLine(run);
          continue;
        }
        return Step::kAutoEnd;
      }
      HangUp(run, d.modem_hang_up);
      ShowStatus(run, 304);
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

  Step step = Step::kChoose;
  while (step != Step::kHandBack) {
    switch (step) {
      case Step::kChoose:
        DialMenu(run, d.selected_entry);
        step = d.selected_entry == sh.EscKey ? Step::kUserEnd : Step::kOpen;
        break;
      case Step::kOpen:
        step = OpenDialLogon(run, d);
        break;
      case Step::kAutoEnd:
        sh.AutoRunCount = static_cast<int16_t>(sh.AutoRunCount - 4);
        step = Step::kHandBack;
        break;
      case Step::kUserEnd:
        if (d.task_letter == "a" || d.task_letter == "t" || d.task_letter == "d") {
          try {
            DeleteFile(run.p, "lastupdt.dat");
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
  CloseLine(run);
  Color(run.p.screen, 7, sh.BackColor);
}

}  // namespace qm
