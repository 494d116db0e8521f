#include "line/modem.h"

#include <string_view>

#include "line/call_failure.h"
#include "line/status.h"
#include "line/wait.h"
#include "platform/library.h"
#include "platform/screen.h"

namespace qm {

namespace {

constexpr char kResetPause = ',';
constexpr double kResetPauseSeconds = 1.0;
constexpr double kCommandPauseSeconds = 1.5;
// Modems of the time lose characters typed faster than this.
constexpr double kCharacterSpacing = 0.1;
constexpr double kConnectWait = 30.0;
// A modem's answer to a number that is engaged.
constexpr std::string_view kModemBusy = "BUSY";

bool SendOne(Run& run, const Handler& handler, char c) {
  return RunStep(run.p.errors, handler, [&] { run.p.LineSend(std::string_view(&c, 1)); });
}

// Goes through text: a lone pause character pauses pause_seconds, a doubled
// one sends one of it, every other character is sent after spacing seconds.
// A character the line would not take even after its repeats ends the
// command: the line is dead, and sending the rest would count a failure a
// character, until a few commands of a dead line stopped the program instead
// of ending the call. False when it ended so.
bool SendWithPauses(Run& run, const std::string& text, char pause_char, double pause_seconds,
                    double spacing) {
  const Handler handler = CommRetryHandler(run);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const bool doubled = text[i] == pause_char && i + 1 < n && text[i + 1] == pause_char;
    if (text[i] == pause_char && !doubled) {
      Pause(run.p, pause_seconds);
      continue;
    }
    if (doubled) ++i;
    if (spacing > 0) Pause(run.p, spacing);
    if (!SendOne(run, handler, text[i])) return false;
  }
  return true;
}

}  // namespace

void ResetModem(Run& run, const std::string& command) {
  TraceStepOf(run, TraceStep::kReset);
  ShowStatus(run, kStatusResetting);
  SendWithPauses(run, command, kResetPause, kResetPauseSeconds, 0);
}

bool SendModemCommand(Run& run, const std::string& text, char pause_char) {
  return SendWithPauses(run, text, pause_char, kCommandPauseSeconds, kCharacterSpacing);
}

int16_t DialNumber(Run& run, const std::string& entry, const std::string& dial_text,
                   const std::string& connect_text) {
  TraceStepOf(run, TraceStep::kDial);
  Screen& s = run.p.screen;
  ShowStatus(run, kStatusDialing);
  Color(s, 15, run.shared.BackColor);
  Locate(s, 25, 30);
  Print(s, "<Esc> to disconnect");
  Color(s, 7, run.shared.BackColor);
  if (entry.size() < 2) return kDialNoAnswer;

  // The first character of an entry names the network, not a digit to dial.
  // A modem that could not be told the number has not dialled it.
  if (!SendModemCommand(run, dial_text + entry.substr(1) + "\r", '_')) {
    NoteCallFailure(run, CallFailure::kNoCarrier);
    return kDialNoAnswer;
  }
  ShowStatus(run, kStatusWaitingForCarrier);
  // A modem that reports a busy number ends the wait at once: waiting out
  // the connect time for a call that cannot come would hold every redial of
  // an automated run for half a minute.
  const int16_t r = WaitForText(run, connect_text, kModemBusy, kConnectWait, -1);
  if (r == kWaitEsc) return kDialEsc;
  if (r == kWaitAlternative) NoteCallFailure(run, CallFailure::kBusy);
  if (r == kWaitCarrierLost) NoteCallFailure(run, CallFailure::kNoCarrier);
  if (r == kWaitTimeOut) NoteCallFailure(run, CallFailure::kNoAnswer);
  if (r <= 0) return kDialNoAnswer;
  return kDialConnected;
}

void HangUp(Run& run, const std::string& command) {
  if (command.size() < 2) return;
  TraceStepOf(run, TraceStep::kHangUp);
  ShowStatus(run, kStatusHangingUp);
  SendModemCommand(run, command, ',');
  SettleLine(run, 1);
  RunStep(run.p.errors, CommRetryHandler(run), [&] { run.p.CloseLine(); });
}

}  // namespace qm
