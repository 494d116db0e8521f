/*
 * Alternates between a request field on row 25 and the service's replies on rows 1 to 24 until a
 * key, a command or an answer sets the ending flag. One Session record passes by reference through
 * the helpers and carries the save mode, the page last read, the text left over from it and the
 * label that tells whether that page may still be saved. The capture file is opened before the
 * first page is shown, because that page may be saved at once. Within a request, an automatic save
 * comes before the XON that lets the service send on.
 */
#include "terminal/terminal_session.h"

#include <string>

#include "run/shared_block.h"
#include "line/wait.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/screen.h"
#include "terminal/capture.h"
#include "terminal/service_page.h"

namespace qm {

namespace {

constexpr char kRule = static_cast<char>(196);
constexpr double kRequestTimeLimit = 120;
constexpr int kRequestWidth = 40;
constexpr int kRequestMaxLength = 80;
constexpr double kPageTimeOut = 40;
// The page loop goes on only while the service has clearly more to say.
constexpr int32_t kMoreToRead = 10;

// The leading "<" is more than decoration: SaveOnKey takes it as the sign that the page can still
// be saved. kSavedLabel starts with a rule character, so it fails that test.
const std::string kSaveLabel = "<Alt>S save page";
const std::string kSavedLabel =
    std::string(3, kRule) + " page saved " + std::string(3, kRule);
constexpr std::string_view kEndOfDocument =
    "         END OF DOCUMENT - ENTER RETURN OR ANOTHER COMMAND";

// Lives for one session. save_label stays empty until a page has been shown, so <Alt>S has no
// effect before then; page_mode outlasts a request, while pending is emptied at the start of each.
struct Session {
  int16_t save_mode = kSaveNone;
  int16_t page_mode = kPagesByMark;
  int16_t page_limit = kPageLimit;
  int16_t status = 0;
  std::string page;
  std::string pending;
  std::string save_label;
  bool ending = false;
};

// A text shorter than start compares unequal, so an empty text is simply no match.
bool BeginsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Tells the user that the pages asked for will not be saved.
void ShowNoCapture(Run& run) {
  Screen& s = run.p.screen;
  Locate(s, 24, 1);
  Print(s, "Capture file cannot be opened. No information will be saved.");
  Locate(s, 25, 1);
  Print(s, "Press any key to continue...");
  WaitKey(run.p);
  Locate(s, 24, 1);
  Print(s, std::string(kScreenCols, ' '));
  Locate(s, 25, 1);
  Print(s, std::string(40, ' '));
}

// save_mode takes the asked mode only once the file is open. A refused name leaves failure at 0
// and so gets the notice when saving was asked for, while a disk-full failure does not get this
// notice.
void OpenCapture(Run& run, Session& ss, const Handler& handler) {
  const std::string& record = run.shared.TaskRecord;
  const int16_t asked = RequestedSaveMode(record);
  const std::string name = CaptureName(record);
  if (name == kNoCaptureName) return;
  int16_t failure = 0;
  bool opened = false;
  if (IsSafeCaptureName(name)) {
    opened = RunStepNoting(run.p.errors, handler, failure,
                           [&] { OpenFile(run.p, kChannelFile, name, FileMode::kOutput); });
  }
  if (opened) {
    ss.save_mode = asked;
    return;
  }
  // Saving into a channel that is not open would only fail page by page.
  ss.save_mode = kSaveNone;
  if (asked != kSaveNone && failure != kErrDiskFull) ShowNoCapture(run);
}

// Needs at least 11 characters and one of two spellings of the name. The page mark is added after
// printing, so it goes to the file but not to the screen.
void ShowFirstPage(Run& run, Session& ss, const Handler& handler) {
  const std::string& reply = run.shared.LastReply;
  if (reply.size() <= 10) return;
  if (reply.find("QUENMARKE") == std::string::npos && reply.find("Quenmarke") == std::string::npos)
    return;
  Screen& s = run.p.screen;
  Color(s, 7, run.shared.BackColor);
  ClearScreen(s);
  ss.page = reply;
  // The cast matters where char is signed: characters from 128 up would otherwise be negative and
  // be blanked as controls.
  for (char& c : ss.page)
    if (static_cast<unsigned char>(c) < 32 && c != '\r') c = ' ';
  Print(s, ss.page);
  ss.page += kEndOfPage;
  ss.page += '\r';
  if (ss.save_mode == kSaveAuto) SavePage(run, handler, ss.save_mode, ss.page);
  // The page on the screen can be saved like any reply.
  ss.save_label = kSaveLabel;
}

// The prompt fills columns 1 to 16, so the request field starts at 17 and, 40 wide, ends at 56,
// clear of the text at column 60. The window is reset first because RunRequest narrows it to rows
// 1 to 24.
void DrawPrompt(Run& run, const Session& ss) {
  Screen& s = run.p.screen;
  ResetWindow(s);
  Color(s, 15, run.shared.BackColor);
  Locate(s, 24, 2);
  Print(s, std::string(78, kRule));
  if (ss.save_mode == kSaveAuto) {
    Locate(s, 24, 69);
    Print(s, " AutoSave ");
  } else if (ss.save_mode == kSaveOnKey) {
    Locate(s, 24, 60);
    Print(s, ss.save_label);
  }
  Locate(s, 25, 60);
  Print(s, "<Esc> disconnect");
  Locate(s, 25, 1);
  Print(s, " Enter Request: ");
}

// Changing the label first makes a second press for the same page do nothing; RunRequest puts the
// old label back.
void SaveOnKey(Run& run, Session& ss, const Handler& handler) {
  if (ss.save_mode != kSaveOnKey || !BeginsWith(ss.save_label, "<")) return;
  ss.save_label = kSavedLabel;
  SavePage(run, handler, ss.save_mode, ss.page);
}

void AskDisconnect(Run& run, Session& ss) {
  Platform& p = run.p;
  Screen& s = p.screen;
  Locate(s, 25, 1, true);
  Print(s, std::string(78, ' '));
  Locate(s, 25, 1);
  Color(s, 15, run.shared.BackColor);
  Print(s, " Disconnect from Quenmarke (Y/N)");
  // Keys typed while the pages came in must not answer the question. (Once
  // key input has ended, a stopping platform gives Esc to every read.)
  while (!p.KeysEnded() && !p.ReadKey().empty()) {
  }
  // Only "N" goes on, so an answer cut short by the end of key input closes the session.
  if (AskChoice(p, "Y", "N") != "N") ss.ending = true;
}

void RunRequest(Run& run, Session& ss, const Handler& handler, const std::string& request) {
  Platform& p = run.p;
  Screen& s = p.screen;
  Locate(s, 25, 1);
  // Kept to the row: a longer text would scroll the screen.
  Print(s, ("Request pending: " + request + std::string(8, ' ')).substr(0, kScreenCols));
  SettleLine(run, 0);
  RunStep(p.errors, handler, [&] { p.LineSend(request + run.shared.Cr); });
  // Text left from the last request would otherwise open this reply.
  ss.pending.clear();
  const bool document = BeginsWith(request, "..CP");
  if (document) ss.page_mode = kPagesByDocument;
  if (BeginsWith(request, "//")) ss.page_mode = kPagesByMark;
  ss.save_label = kSaveLabel;

  for (;;) {
    Color(s, 7, run.shared.BackColor);
    SetWindow(s, 1, 24);
    ClearWindow(s);
    ReadServicePage(run, kPageTimeOut, kEndOfPage, ss.status, ss.page, ss.page_limit,
                    ss.pending, ss.page_mode);
    if (ss.save_mode == kSaveAuto) SavePage(run, handler, ss.save_mode, ss.page);
    RunStep(p.errors, handler, [&] { p.LineSend(kXon); });
    // Gives the service time to answer the XON; counting at once could find an empty line and end
    // the reply early.
    Pause(p, 0.5);
    // Stays 0 if the count fails, which ends the loop.
    int32_t waiting = 0;
    RunStep(p.errors, handler, [&] { waiting = p.LineWaiting(); });
    // Text in pending does not count here: with 5 characters on the line the loop ends even if
    // pending holds a whole page.
    if (ss.status != kPageDone || waiting < kMoreToRead) break;
  }

  if (document) {
    p.Tone(300, 1);
    // Moves off a partly filled row so that the notice gets a line of its own.
    if (s.col > 1) Print(s, "\r");
    PrintLine(s, kEndOfDocument);
  }
  if (ss.status == kPageEsc) AskDisconnect(run, ss);
}

}  // namespace

TaskResult TerminalSession(Run& run) {
  TraceStepOf(run, TraceStep::kTerminal);
  Platform& p = run.p;
  Session ss;
  // Must come before OpenCapture and ShowFirstPage, which both run steps under this handler.
  const Handler handler = CaptureDiskFullHandler(run, ss.save_mode);
  OpenCapture(run, ss, handler);
  ShowFirstPage(run, ss, handler);

  while (!ss.ending) {
    DrawPrompt(run, ss);
    std::string request;
    EditField(p, 25, 17, kRequestWidth, "", request, 0, kFieldPlain, kRequestTimeLimit,
              kRequestMaxLength);
    if (request == kAltSKey) {
      SaveOnKey(run, ss, handler);
    } else if (request == kEsc || request == "DISC") {
      ss.ending = true;
    } else {
      // A time-out leaves the field empty; the bare CR then sent asks the
      // service for its next page, as Enter on an empty field does.
      RunRequest(run, ss, handler, request);
    }
  }

  RunStep(p.errors, handler, [&] { CloseFile(p, kChannelFile); });
  ResetWindow(p.screen);
  return TaskResult{};
}

}  // namespace qm
