/*
 * Checks the status box and the line window cell by cell on the fake screen: text, colours, window
 * limits and cursor. Many tests first fill rows with "#", so a cell that was written, even with a
 * blank, can be told from one left alone. Codes and modes are given as plain numbers, so changing
 * a constant's value shows up here. The remembered cursor is read back from the run's state.
 */
#include "line/status.h"

#include <string>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/fake_platform.h"
#include "platform/screen.h"

namespace qm {
namespace {

class StatusTest : public ::testing::Test {
 protected:
  // A background of 1 can be told from the 0 that FillBottom writes.
  StatusTest() : run(fake, shared) { shared.BackColor = 1; }

  // Takes screen positions from 1, while cells counts from 0: At(21, 9) is cells[20][8].
  const Cell& At(int row, int col) const { return fake.screen.cells[row - 1][col - 1]; }
  // Fills rows 19-25 with a mark, to see what a call writes over.
  void FillBottom(uint8_t ch) {
    // Row 19 lies just above the box and shows whether drawing spills upward.
    for (int r = 19; r <= 25; ++r)
      for (Cell& c : fake.screen.cells[r - 1]) c = Cell{ch, 2, 0};
  }

  FakePlatform fake;
  SharedBlock shared;
  qm::Run run;
};

TEST_F(StatusTest, MessagesStandAtRows21To24FromColumn9) {
  struct Case {
    int16_t code;
    int fg;
    std::vector<std::string> lines;
  };
  // Holds the texts a second time, apart from the table in status.cc, so a change of wording has
  // to be made in both.
  const Case cases[] = {
      {100, 7,
       {"Begin your manual logon procedures. Press <Alt>P when you see",
        "the Quenmarke Copyright Notice followed by ENTER QUERY. Press",
        "<Alt>Q to interrupt the logon and return to the menu. If you",
        "can't see what you are typing, press <Alt>M."}},
      {102, 7,
       {"Begin your manual dial. Press <Alt>P when carrier (modem tone",
        "connection) has been established. Press <Alt>Q to interrupt",
        "dialing and return to the menu."}},
      {103, 7, {"Select a phone number.", "Press <Esc> to return to the menu."}},
      {300, 15,
       {"The program had trouble opening a communications line. Please",
        "check the Com Port parameter in Setup. Press any key to return", "to the menu."}},
      {301, 15, {"You interrupted the logon procedure with <Esc>."}},
      {302, 15,
       {"The number called did not answer. Do you want to dial another",
        "number or return to the menu (D/R)"}},
      {304, 15,
       {"The logon was not successful. Do you want to Dial another",
        "number or Return to the menu (D/R)"}},
      {305, 7, {"The program is dialing your modem."}},
      {306, 7, {"The program is resetting your modem."}},
      {307, 7, {"The program is waiting for carrier."}},
      {308, 7, {"The program is hanging up the modem."}},
      {400, 7, {"Logon not successful."}},
      {402, 7, {"Quenmarke password not accepted."}},
      {500, 7, {"The program is accessing Tymnet."}},
      {501, 7, {"The program has accessed Quenmarke."}},
      {502, 7, {"The program has sent Quenmarke password."}},
      {503, 7, {"The logon through Tymnet was successful."}},
      {520, 7, {"The program is accessing Telenet."}},
      {521, 7, {"The program has accessed Telenet."}},
      {522, 7, {"The logon through Telenet was successful."}},
  };
  for (const Case& c : cases) {
    // A longer message before shows that every row is blanked first.
    ShowStatus(run, 100);
    ShowStatus(run, c.code);
    for (int i = 0; i < 4; ++i) {
      // Eight blanks stand for columns 1-8. Rows behind the message's last line must read as
      // empty, which fails if any of the four long lines of code 100 is left over.
      const std::string want =
          i < static_cast<int>(c.lines.size()) ? std::string(8, ' ') + c.lines[i] : "";
      EXPECT_EQ(fake.Row(21 + i), want) << c.code << " row " << 21 + i;
    }
    EXPECT_EQ(At(21, 9).fg, c.fg) << c.code;
    EXPECT_EQ(At(21, 9).bg, 1) << c.code;
    // Only 307 may leave the cursor shown, because it opens a fresh line window; that it does so
    // is checked in a test of its own below.
    EXPECT_FALSE(fake.screen.cursor_shown && c.code != 307) << c.code;
  }
}

TEST_F(StatusTest, EmptyBoxIsDrawnWithCodePageCorners) {
  FillBottom('#');
  ShowStatus(run, 0);
  EXPECT_EQ(At(20, 6).ch, 218);
  EXPECT_EQ(At(20, 73).ch, 191);
  EXPECT_EQ(At(25, 6).ch, 192);
  EXPECT_EQ(At(25, 73).ch, 217);
  // The 66 inner columns, between the corners at 6 and 73.
  for (int col = 7; col <= 72; ++col) {
    EXPECT_EQ(At(20, col).ch, 196) << col;
    EXPECT_EQ(At(25, col).ch, 196) << col;
  }
  for (int row = 21; row <= 24; ++row) {
    EXPECT_EQ(At(row, 6).ch, 179) << row;
    EXPECT_EQ(At(row, 73).ch, 179) << row;
    for (int col = 7; col <= 72; ++col) EXPECT_EQ(At(row, col).ch, ' ') << row << "," << col;
  }
  // Columns 5 and 74 are the first ones outside the box and must keep their mark.
  for (int row = 20; row <= 25; ++row) {
    EXPECT_EQ(At(row, 5).ch, '#') << row;
    EXPECT_EQ(At(row, 74).ch, '#') << row;
  }
  EXPECT_EQ(fake.Row(19), std::string(80, '#'));
  EXPECT_EQ(At(20, 6).fg, 7);
  EXPECT_EQ(At(20, 6).bg, 1);
}

TEST_F(StatusTest, UnknownCodesOnlyBlankTheMessageRows) {
  // Neither number has a message; 2 also shows that a small code other than 0 does not draw the
  // box.
  for (int16_t code : {2, 999}) {
    FillBottom('#');
    ShowStatus(run, code);
    for (int row = 21; row <= 24; ++row) {
      for (int col = 9; col <= 72; ++col) EXPECT_EQ(At(row, col).ch, ' ') << code;
      // Columns 8 and 73 border the 64 blanked ones, 9 to 72, and keep their mark, so the blanking
      // leaves the box's right edge alone.
      EXPECT_EQ(At(row, 8).ch, '#') << code;
      EXPECT_EQ(At(row, 73).ch, '#') << code;
    }
    EXPECT_EQ(fake.Row(20), std::string(80, '#'));
    EXPECT_EQ(fake.Row(25), std::string(80, '#'));
  }
}

TEST_F(StatusTest, DialOrReturnQuestionWaitsBehindItsLastCharacterInBrightColour) {
  for (int16_t code : {302, 304}) {
    ShowStatus(run, code);
    EXPECT_EQ(fake.screen.row, 22) << code;
    // The second line of both questions has 34 characters, so it ends in column 42 and the cursor
    // waits in column 43.
    EXPECT_EQ(fake.screen.col, 9 + 34) << code;  // just behind "(D/R)"
    EXPECT_EQ(At(22, 9 + 33).ch, ')') << code;
    EXPECT_EQ(fake.screen.fg, 15) << code;
    EXPECT_EQ(fake.screen.bg, 1) << code;
  }
  // The bright colour does not carry over into the next ordinary message.
  ShowStatus(run, 305);
  EXPECT_EQ(fake.screen.fg, 7);
}

TEST_F(StatusTest, LogonProgressPutsTheCursorBackInTheLineWindow) {
  for (int16_t code : {500, 501, 502, 503, 520, 521, 522}) {
    // Sets window and cursor anew for each code, so no round can pass on what the one before left
    // behind.
    SetLineWindow(run, -1);
    Locate(fake.screen, 11, 23);
    ShowStatus(run, code);
    EXPECT_EQ(fake.screen.row, 11) << code;
    EXPECT_EQ(fake.screen.col, 23) << code;
    EXPECT_EQ(fake.screen.top, 3) << code;
    EXPECT_EQ(fake.screen.bottom, 17) << code;
    EXPECT_EQ(run.State<StatusCursor>().row, 11) << code;
    EXPECT_EQ(run.State<StatusCursor>().col, 23) << code;
  }
}

TEST_F(StatusTest, OtherCodesLeaveTheWholeScreenScrolling) {
  SetLineWindow(run, -1);
  Locate(fake.screen, 9, 4);
  ShowStatus(run, 305);
  // The window was rows 3-17 before the call; a message without a follow-up leaves it at the full
  // 25 rows.
  EXPECT_EQ(fake.screen.top, 1);
  EXPECT_EQ(fake.screen.bottom, 25);
  EXPECT_EQ(fake.screen.row, 21);
  // The dialing message is 34 characters long, so the cursor stops in column 43.
  EXPECT_EQ(fake.screen.col, 9 + 34);
  // The position in the line window is remembered although this code does not return to it.
  EXPECT_EQ(run.State<StatusCursor>().row, 9);
  EXPECT_EQ(run.State<StatusCursor>().col, 4);
}

TEST_F(StatusTest, WaitingForCarrierDrawsAndClearsTheLineWindow) {
  // Puts text where the line window will be, to see it cleared.
  Locate(fake.screen, 10, 1);
  Print(fake.screen, "old modem text");
  ShowStatus(run, 307);
  // Column 1 stays blank and the dashes fill columns 2-79.
  EXPECT_EQ(fake.Row(2), " " + std::string(78, '-'));
  EXPECT_EQ(fake.Row(18), " " + std::string(78, '-'));
  EXPECT_EQ(fake.Row(10), "");
  EXPECT_EQ(fake.screen.top, 3);
  EXPECT_EQ(fake.screen.bottom, 17);
  EXPECT_EQ(fake.screen.row, 3);
  EXPECT_EQ(fake.screen.col, 1);
  EXPECT_TRUE(fake.screen.cursor_shown);
}

TEST_F(StatusTest, LineWindowModes) {
  struct Case {
    int16_t mode;
    int top, bottom;
    bool rules;
    bool cleared_2_18;  // rows 2 and 18 too
    bool cleared_3_17;
  };
  // Mode 5 has no constant and must act like mode 1.
  const Case cases[] = {
      {0, 2, 18, false, true, true},
      {-1, 3, 17, true, false, true},
      {1, 3, 17, false, false, false},
      {5, 3, 17, false, false, false},
  };
  for (const Case& c : cases) {
    FakePlatform f;
    SharedBlock sb;
    qm::Run r(f, sb);
    // Every cell is marked, so a cleared row reads as empty and an untouched one as 80 marks.
    for (int row = 1; row <= 25; ++row)
      for (Cell& cell : f.screen.cells[row - 1]) cell.ch = '#';
    SetLineWindow(r, c.mode);
    EXPECT_EQ(f.screen.top, c.top) << c.mode;
    EXPECT_EQ(f.screen.bottom, c.bottom) << c.mode;
    const std::string full(80, '#');
    EXPECT_EQ(f.Row(1), full) << c.mode;
    EXPECT_EQ(f.Row(19), full) << c.mode;
    // The rule covers columns 2-79 only, so the marks in columns 1 and 80 survive it.
    const std::string rule = "#" + std::string(78, '-') + "#";
    for (int row : {2, 18}) {
      // Rows 2 and 18 tell the modes apart: a rule for -1, empty for 0, untouched for the others.
      EXPECT_EQ(f.Row(row), c.rules ? rule : c.cleared_2_18 ? "" : full) << c.mode << " row " << row;
    }
    EXPECT_EQ(f.Row(10), c.cleared_3_17 ? "" : full) << c.mode;
    if (c.mode == -1) {
      EXPECT_EQ(f.screen.row, 3);
      EXPECT_EQ(f.screen.col, 1);
      EXPECT_TRUE(f.screen.cursor_shown);
    }
  }
}

}  // namespace
}  // namespace qm
