// The 80x25 text screen the program draws on: cells of PC code-page bytes with
// colours, a cursor, and a scrolling window. Every routine draws here; the real
// platform shows this model on the terminal and the fake one keeps it for tests,
// so the rules of the screen (CR starts a line, the column rule, scrolling) live
// in one place.
#ifndef QM_PLATFORM_SCREEN_H_
#define QM_PLATFORM_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
};

struct Screen {
  std::array<std::array<Cell, kScreenCols>, kScreenRows> cells{};
  int row = 1;  // cursor, from (1, 1)
  int col = 1;
  bool cursor_shown = false;
  uint8_t fg = 7;
  uint8_t bg = 0;
  int top = 1;  // scrolling window, inclusive
  int bottom = kScreenRows;
  bool dirty = true;  // changed since the platform last showed it
  bool last_was_cr = false;  // so that CR LF makes one line end, not two
};

// Moves the cursor; rows and columns outside the screen are clamped.
void Locate(Screen& s, int row, int col);
void Locate(Screen& s, int row, int col, bool show_cursor);
void ShowCursor(Screen& s, bool shown);
// Sets the colours of following output: foreground 0-15, background 0-7.
void Color(Screen& s, int fg, int bg);
// Writes bytes at the cursor. CR starts a new line (LF right after a CR adds
// nothing; LF alone also starts a line), BS steps back, other bytes are shown as
// their code-page glyphs. Writing past the last column wraps, past the window's
// last row scrolls the window.
void Print(Screen& s, std::string_view text);
// Print, then end the line.
void PrintLine(Screen& s, std::string_view text);
// Print of count copies of ch, without the text: a box's edges and a
// cleared field are drawn this way for every request.
void PrintRepeated(Screen& s, char ch, int count);
// Advances to column col; when the cursor is already past it, to column col
// of the next line.
void TabTo(Screen& s, int col);
// Limits scrolling to rows top..bottom (clamped); the cursor moves to top.
void SetWindow(Screen& s, int top, int bottom);
void ResetWindow(Screen& s);
// Clears the whole screen (in the current background) and resets the window.
void ClearScreen(Screen& s);
// Clears the rows of the scrolling window and puts the cursor at its top.
void ClearWindow(Screen& s);

// The text of one row (1-25) as UTF-8, trailing blanks removed.
std::string RowText(const Screen& s, int row);
// All 25 rows, each ended by '\n'.
std::string ScreenText(const Screen& s);

// The Unicode code point that shows a byte of the PC code page.
char32_t Cp437ToUnicode(uint8_t byte);
// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace qm

#endif  // QM_PLATFORM_SCREEN_H_
