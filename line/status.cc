/*
 * Draws the numbered status messages in a box at the bottom of the screen and sets up the
 * scrolling window above it for text from the line. ShowStatus finds a code's text in a constant
 * table, blanks the message area, prints the text and then, depending on the table entry, hands
 * the window back through SetLineWindow. The box itself is drawn only for code 0, so that call has
 * to come before messages that are to appear framed. The cursor position found on entry is kept in
 * the run's StatusCursor.
 */
#include "line/status.h"

#include <array>

#include "platform/screen.h"

namespace qm {

namespace {

// Box-drawing bytes of the PC code page.
constexpr char kTopLeft = static_cast<char>(218);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kTopRight = static_cast<char>(191);
constexpr char kVertical = static_cast<char>(179);
constexpr char kBottomLeft = static_cast<char>(192);
constexpr char kBottomRight = static_cast<char>(217);

constexpr int kBoxTop = 20;
constexpr int kBoxBottom = 25;
constexpr int kBoxLeft = 6;
// With the left border in column 6, the inside covers columns 7-72 and the right border falls in
// column 73.
constexpr int kBoxInner = 66;
constexpr int kMessageRow = 21;
constexpr int kMessageCol = 9;
// Columns 9-72: 9 + 64 - 1 = 72 is the last column inside the border, so blanking this width
// leaves the frame whole.
constexpr int kMessageWidth = 64;
// Rows 21-24, exactly the rows between the borders at 20 and 25.
constexpr int kMessageRows = 4;

// What ShowStatus does with the line window after printing a message.
enum class After : int8_t {
  kNothing = 0,
  kClearLineWindow = 1,  // the modem's replies are about to scroll there
  kBackToLineWindow = 2,  // logon text keeps scrolling where it was
};

struct Message {
  int16_t code;
  int fg;
  // Filled from the front: printing stops at the first null.
  std::array<const char*, kMessageRows> lines;
  After after;
};

// Keep each line within kMessageWidth. A longer one would run over the right border, and blanking
// for the next message would not remove its tail.
constexpr Message kMessages[] = {
    {kStatusManualLogon, 7,
     {"Begin your manual logon procedures. Press <Alt>P when you see",
      "the Quenmarke Copyright Notice followed by ENTER QUERY. Press",
      "<Alt>Q to interrupt the logon and return to the menu. If you",
      "can't see what you are typing, press <Alt>M."},
     After::kNothing},
    {kStatusManualDial, 7,
     {"Begin your manual dial. Press <Alt>P when carrier (modem tone",
      "connection) has been established. Press <Alt>Q to interrupt",
      "dialing and return to the menu.", nullptr},
     After::kNothing},
    {kStatusSelectNumber, 7, {"Select a phone number.", "Press <Esc> to return to the menu.", nullptr, nullptr},
     After::kNothing},
    {kStatusCannotOpenLine, 15,
     {"The program had trouble opening a communications line. Please",
      "check the Com Port parameter in Setup. Press any key to return", "to the menu.", nullptr},
     After::kNothing},
    {kStatusInterrupted, 15, {"You interrupted the logon procedure with <Esc>.", nullptr, nullptr, nullptr},
     After::kNothing},
    {kStatusNoAnswer, 15,
     {"The number called did not answer. Do you want to dial another",
      "number or return to the menu (D/R)", nullptr, nullptr},
     After::kNothing},
    {kStatusLogonFailedAsk, 15,
     {"The logon was not successful. Do you want to Dial another",
      "number or Return to the menu (D/R)", nullptr, nullptr},
     After::kNothing},
    {kStatusDialing, 7, {"The program is dialing your modem.", nullptr, nullptr, nullptr}, After::kNothing},
    {kStatusResetting, 7, {"The program is resetting your modem.", nullptr, nullptr, nullptr}, After::kNothing},
    {kStatusWaitingForCarrier, 7, {"The program is waiting for carrier.", nullptr, nullptr, nullptr},
     After::kClearLineWindow},
    {kStatusHangingUp, 7, {"The program is hanging up the modem.", nullptr, nullptr, nullptr}, After::kNothing},
    {kStatusLogonFailed, 7, {"Logon not successful.", nullptr, nullptr, nullptr}, After::kNothing},
    {kStatusPasswordRefused, 7, {"Quenmarke password not accepted.", nullptr, nullptr, nullptr}, After::kNothing},
    {kStatusTymnet, 7, {"The program is accessing Tymnet.", nullptr, nullptr, nullptr},
     After::kBackToLineWindow},
    {kStatusQuenmarke, 7, {"The program has accessed Quenmarke.", nullptr, nullptr, nullptr},
     After::kBackToLineWindow},
    {kStatusPasswordSent, 7, {"The program has sent Quenmarke password.", nullptr, nullptr, nullptr},
     After::kBackToLineWindow},
    {kStatusTymnetLoggedOn, 7, {"The logon through Tymnet was successful.", nullptr, nullptr, nullptr},
     After::kBackToLineWindow},
    {kStatusTelenet, 7, {"The program is accessing Telenet.", nullptr, nullptr, nullptr},
     After::kBackToLineWindow},
    {kStatusTelenetReached, 7, {"The program has accessed Telenet.", nullptr, nullptr, nullptr},
     After::kBackToLineWindow},
    {kStatusTelenetLoggedOn, 7, {"The logon through Telenet was successful.", nullptr, nullptr, nullptr},
     After::kBackToLineWindow},
};

// Linear search; null for a code without an entry, which ShowStatus takes as blank only.
const Message* FindMessage(int16_t code) {
  for (const Message& m : kMessages)
    if (m.code == code) return &m;
  return nullptr;
}

void DrawBoxRow(Screen& s, int row, char left, char fill, char right) {
  Locate(s, row, kBoxLeft);
  PrintRepeated(s, left, 1);
  PrintRepeated(s, fill, kBoxInner);
  PrintRepeated(s, right, 1);
}

}  // namespace

void ShowStatus(Run& run, int16_t code) {
  Screen& s = run.p.screen;
  const int bg = run.shared.BackColor;
  Color(s, 7, bg);
  ShowCursor(s, false);
  // Taken before the drawing below moves the cursor; kBackToLineWindow returns to this place.
  StatusCursor& cursor = run.State<StatusCursor>();
  cursor.row = static_cast<int16_t>(s.row);
  cursor.col = static_cast<int16_t>(s.col);
  // The box lies below rows 3-17, so the line window is reset before anything is drawn there.
  ResetWindow(s);

  if (code == kStatusBox) {
    DrawBoxRow(s, kBoxTop, kTopLeft, kHorizontal, kTopRight);
    for (int row = kBoxTop + 1; row < kBoxBottom; ++row) DrawBoxRow(s, row, kVertical, ' ', kVertical);
    DrawBoxRow(s, kBoxBottom, kBottomLeft, kHorizontal, kBottomRight);
    return;
  }

  // All four rows are blanked before the lookup, so a one-line message leaves nothing of a
  // four-line one and an unknown code leaves the area empty.
  for (int i = 0; i < kMessageRows; ++i) {
    Locate(s, kMessageRow + i, kMessageCol);
    PrintRepeated(s, ' ', kMessageWidth);
  }
  const Message* m = FindMessage(code);
  if (m == nullptr) return;
  Color(s, m->fg, bg);
  for (int i = 0; i < kMessageRows; ++i) {
    if (m->lines[i] == nullptr) break;
    Locate(s, kMessageRow + i, kMessageCol);
    Print(s, m->lines[i]);
  }
  switch (m->after) {
    case After::kNothing:
      break;
    case After::kClearLineWindow:
      SetLineWindow(run, kWindowFresh);
      break;
    // The window goes back without clearing, and the cursor after it, so logon text continues at
    // the column where the message interrupted it.
    case After::kBackToLineWindow:
      SetLineWindow(run, kWindowKeep);
      Locate(s, cursor.row, cursor.col);
      break;
  }
}

void SetLineWindow(Run& run, int16_t mode) {
  Screen& s = run.p.screen;
  if (mode == kWindowWholeArea) {
    SetWindow(s, 2, 18);
    ClearWindow(s);
    return;
  }
  if (mode == kWindowFresh) {
    // The rules fill columns 2-79 of rows 2 and 18, just outside the window set below, so text
    // scrolling in rows 3-17 leaves them standing.
    Locate(s, 2, 2);
    PrintRepeated(s, '-', 78);
    Locate(s, 18, 2);
    PrintRepeated(s, '-', 78);
    SetWindow(s, 3, 17);
    ClearWindow(s);
    Locate(s, 3, 1, true);
    return;
  }
  SetWindow(s, 3, 17);
}

}  // namespace qm
