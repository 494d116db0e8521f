/*
 * Checks the screen model by drawing on a fresh Screen and comparing row text, cursor position
 * and, in one test, a colour. The cases sit at the edges of the rules: line ends in pairs, the
 * resting column 81, and the rows just inside and outside a window.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qm {
namespace {

TEST(ScreenTest, CrStartsALineAndCrLfMakesOnlyOne) {
  Screen s;
  Print(s, "one\r\ntwo\rthree\n\nfour");
  EXPECT_EQ(RowText(s, 1), "one");
  EXPECT_EQ(RowText(s, 2), "two");
  EXPECT_EQ(RowText(s, 3), "three");
  EXPECT_EQ(RowText(s, 4), "");  // the second LF alone starts another line
  EXPECT_EQ(RowText(s, 5), "four");
}

TEST(ScreenTest, WritingPastTheWindowScrollsOnlyTheWindow) {
  Screen s;
  Locate(s, 1, 1);
  Print(s, "title");
  Locate(s, 20, 1);
  Print(s, "status");
  // This also moves the cursor to row 3, so the text outside the window has to be placed before
  // it.
  SetWindow(s, 3, 5);
  // The letters a, b and c fill rows 3 to 5; the third CR scrolls a away, and d takes row 5.
  Print(s, "a\rb\rc\rd");
  EXPECT_EQ(RowText(s, 1), "title");
  EXPECT_EQ(RowText(s, 3), "b");
  EXPECT_EQ(RowText(s, 4), "c");
  EXPECT_EQ(RowText(s, 5), "d");
  EXPECT_EQ(RowText(s, 20), "status");
}

TEST(ScreenTest, TheEightiethColumnWrapsOnceNotTwice) {
  Screen s;
  // The 80th x leaves the cursor at column 81 on row 1, and the CR alone moves it to row 2.
  PrintLine(s, std::string(80, 'x'));
  Print(s, "next");
  EXPECT_EQ(RowText(s, 1), std::string(80, 'x'));
  EXPECT_EQ(RowText(s, 2), "next");
}

TEST(ScreenTest, TabToFollowsTheColumnRule) {
  struct Case {
    const char* before;
    int col;
    int want_row;
    int want_col;
  };
  const Case cases[] = {
      {"", 10, 1, 10},             // from column 1
      {"123456789", 10, 1, 10},    // already there
      {"1234567890", 10, 2, 10},   // past it: the next line
      {"12345678901", 10, 2, 10},
  };
  for (const Case& c : cases) {
    Screen s;
    Print(s, c.before);
    TabTo(s, c.col);
    EXPECT_EQ(s.row, c.want_row) << c.before;
    EXPECT_EQ(s.col, c.want_col) << c.before;
  }
}

// The same screen as Print of the repeated text, wherever the cursor stands.
TEST(ScreenTest, PrintRepeatedDrawsWhatPrintOfTheTextWould) {
  struct Case {
    int row, col;
    char ch;
    int count;
  };
  // In the scrolling case 100 copies split into 11 cells from column 70, a full row of 80 and 9
  // more, with a scroll before each of the last two runs.
  const Case cases[] = {
      {20, 6, static_cast<char>(196), 66},  // a box edge
      {3, 75, '=', 12},                      // wraps past the last column
      {5, 81, 'x', 3},                       // the cursor already past it
      {24, 70, '-', 100},                    // scrolls the window
      {2, 4, '\r', 2},                       // a control acts as itself
      {2, 4, 'y', 0},
  };
  for (const Case& c : cases) {
    Screen by_text, repeated;
    for (Screen* s : {&by_text, &repeated}) {
      SetWindow(*s, 2, 24);
      Color(*s, 14, 1);
      // SetWindow has moved the cursor, so it is placed afterwards. Locate cannot reach column 81,
      // so the column is then set directly.
      Locate(*s, c.row, std::min(c.col, kScreenCols));
      s->col = c.col;
    }
    Print(by_text, std::string(static_cast<size_t>(c.count), c.ch));
    PrintRepeated(repeated, c.ch, c.count);
    EXPECT_EQ(ScreenText(repeated), ScreenText(by_text)) << c.row << "," << c.col;
    EXPECT_EQ(repeated.row, by_text.row);
    EXPECT_EQ(repeated.col, by_text.col);
    EXPECT_EQ(repeated.cells[repeated.row - 1][0].fg, by_text.cells[by_text.row - 1][0].fg);
  }
}

TEST(ScreenTest, BoxCharactersShowAsUnicode) {
  Screen s;
  Print(s, "\xDA\xC4\xBF\xB3\xC0\xD9");
  EXPECT_EQ(RowText(s, 1), "┌─┐│└┘");
}

TEST(ScreenTest, ClearWindowKeepsTheRowsOutsideIt) {
  Screen s;
  // Locate places each row, so nothing scrolls while the screen is filled.
  for (int r = 1; r <= 25; ++r) {
    Locate(s, r, 1);
    Print(s, "r");
  }
  // The window is inclusive: rows 3 and 17 must be cleared, while their neighbours 2 and 18 must
  // stay.
  SetWindow(s, 3, 17);
  ClearWindow(s);
  EXPECT_EQ(RowText(s, 2), "r");
  EXPECT_EQ(RowText(s, 3), "");
  EXPECT_EQ(RowText(s, 17), "");
  EXPECT_EQ(RowText(s, 18), "r");
  EXPECT_EQ(s.row, 3);
  EXPECT_EQ(s.col, 1);
}

}  // namespace
}  // namespace qm
