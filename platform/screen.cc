/*
 * Draws text into a grid of character and colour cells held in the caller's Screen, and reads rows
 * back as UTF-8. Rows and columns count from 1, so a cell's index is one less. Print and
 * PrintRepeated cut their output into runs that fit the row and call NewLine between them, which
 * scrolls the window once the cursor is at its last row. After the last cell of a row the column
 * rests at 81 and the wrap waits for the next glyph, so a full row followed by CR ends one line,
 * not two.
 */
#include "platform/screen.h"

#include <algorithm>
#include <array>

namespace qm {

namespace {

// Code page 437 as shown by a PC's text mode, control codes as their glyphs.
constexpr char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Blanks take the current colours, so a scroll or a clear paints with what Color set last, not
// with a Cell's defaults.
std::array<Cell, kScreenCols> BlankRow(const Screen& s) {
  std::array<Cell, kScreenCols> row;
  row.fill(Cell{' ', s.fg, s.bg});
  return row;
}

// Row r sits at index r - 1, so index r is the row below it. With the window 3 to 5, rows 4 and 5
// move up to 3 and 4 and row 5 turns blank. The copy must run from the top down, or rows would be
// overwritten before they are moved.
void ScrollWindow(Screen& s) {
  for (int r = s.top; r < s.bottom; ++r) s.cells[r - 1] = s.cells[r];
  s.cells[s.bottom - 1] = BlankRow(s);
}

// A cursor at or below the window's last row scrolls the window and lands on that last row: with
// the window 3 to 5, row 20 goes to row 5. Above it the cursor just steps down, and as bottom is
// at most 25 it stays on the screen.
void NewLine(Screen& s) {
  s.col = 1;
  if (s.row >= s.bottom && s.row >= s.top) {
    ScrollWindow(s);
    s.row = s.bottom;
  } else {
    ++s.row;
  }
}

void PutGlyph(Screen& s, uint8_t ch) {
  if (s.col > kScreenCols) NewLine(s);
  s.cells[s.row - 1][s.col - 1] = Cell{ch, s.fg, s.bg};
  ++s.col;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

// The lead byte tells the length and each later byte carries six bits: 0x2500 becomes E2 94 80.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void Locate(Screen& s, int row, int col) {
  s.row = std::clamp(row, 1, kScreenRows);
  s.col = std::clamp(col, 1, kScreenCols);
  // An LF printed after a move is not the second half of a CR LF, so it starts a line of its own.
  s.last_was_cr = false;
  s.dirty = true;
}

void Locate(Screen& s, int row, int col, bool show_cursor) {
  Locate(s, row, col);
  ShowCursor(s, show_cursor);
}

void ShowCursor(Screen& s, bool shown) {
  s.cursor_shown = shown;
  s.dirty = true;
}

// Values out of range keep their low bits: foreground 17 and background 9 both give 1. Cells
// already drawn do not change, so dirty is left alone.
void Color(Screen& s, int fg, int bg) {
  s.fg = static_cast<uint8_t>(fg & 15);
  s.bg = static_cast<uint8_t>(bg & 7);
}

namespace {

// The bytes Print acts on; every other byte is a glyph.
constexpr std::array<bool, 256> kPrintControls = [] {
  std::array<bool, 256> t{};
  for (char c : {'\r', '\n', '\b', '\a'}) t[static_cast<uint8_t>(c)] = true;
  return t;
}();

}  // namespace

void Print(Screen& s, std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    if (!kPrintControls[bytes[i]]) {
      // A run of glyphs goes in a row at a time: a reply's screen is
      // thousands of them.
      if (s.col > kScreenCols) NewLine(s);
      s.last_was_cr = false;
      // The wrap above leaves the column at 80 or less, so at least one cell is free: from column
      // 75, 81 - 75 gives 6.
      const size_t limit = std::min(static_cast<size_t>(kScreenCols + 1 - s.col), size - i);
      size_t n = 1;
      while (n < limit && !kPrintControls[bytes[i + n]]) ++n;
      Cell* cell = &s.cells[s.row - 1][s.col - 1];
      const uint8_t fg = s.fg, bg = s.bg;
      for (size_t k = 0; k < n; ++k) cell[k] = Cell{bytes[i + k], fg, bg};
      s.col += static_cast<int>(n);
      i += n;
      continue;
    }
    // The flag lives in the Screen, so a CR ending one call and an LF opening the next still make
    // one line end. Clearing it here lets the second LF of CR LF LF start a line.
    const bool after_cr = s.last_was_cr;
    s.last_was_cr = false;
    switch (bytes[i++]) {
      case '\r':
        NewLine(s);
        s.last_was_cr = true;
        break;
      case '\n':
        if (!after_cr) NewLine(s);
        break;
      case '\b':
        // Nothing is erased; from the resting column 81 this steps onto column 80.
        if (s.col > 1) --s.col;
        break;
      default:  // the bell
        break;
    }
  }
  s.dirty = true;
}

void PrintRepeated(Screen& s, char ch, int count) {
  const auto byte = static_cast<uint8_t>(ch);
  // Controls move the cursor instead of filling cells, so they go through Print one by one.
  if (kPrintControls[byte]) {
    for (int k = 0; k < count; ++k) Print(s, std::string_view(&ch, 1));
    return;
  }
  while (count > 0) {
    if (s.col > kScreenCols) NewLine(s);
    s.last_was_cr = false;
    const int n = std::min(kScreenCols + 1 - s.col, count);
    std::fill_n(&s.cells[s.row - 1][s.col - 1], n, Cell{byte, s.fg, s.bg});
    s.col += n;
    count -= n;
  }
  s.dirty = true;
}

void PrintLine(Screen& s, std::string_view text) {
  Print(s, text);
  Print(s, "\r");
}

// The gap is overwritten with blanks in the current colours, not skipped. From column 11 to target
// 10, the cursor goes to the next line and columns 1 to 9 are blanked.
void TabTo(Screen& s, int col) {
  col = std::clamp(col, 1, kScreenCols);
  if (s.col > col) NewLine(s);
  while (s.col < col) PutGlyph(s, ' ');
  s.last_was_cr = false;
  s.dirty = true;
}

void SetWindow(Screen& s, int top, int bottom) {
  // The top is clamped first because it is the lower bound for the bottom: 10 and 5 give the
  // one-row window 10 to 10.
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  s.top = top;
  s.bottom = bottom;
  Locate(s, top, 1);
}

void ResetWindow(Screen& s) { SetWindow(s, 1, kScreenRows); }

void ClearScreen(Screen& s) {
  s.cells.fill(BlankRow(s));
  ResetWindow(s);
}

void ClearWindow(Screen& s) {
  const std::array<Cell, kScreenCols> blank = BlankRow(s);
  for (int r = s.top; r <= s.bottom; ++r) s.cells[r - 1] = blank;
  Locate(s, s.top, 1);
}

std::string RowText(const Screen& s, int row) {
  const auto& cells = s.cells[std::clamp(row, 1, kScreenRows) - 1];
  // Byte 0 is trimmed like a space since the table shows both as blank.
  int end = kScreenCols;
  while (end > 0 && (cells[end - 1].ch == ' ' || cells[end - 1].ch == 0)) --end;
  std::string out;
  for (int c = 0; c < end; ++c) AppendUtf8(out, Cp437ToUnicode(cells[c].ch));
  return out;
}

std::string ScreenText(const Screen& s) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    out += RowText(s, r);
    out += '\n';
  }
  return out;
}

}  // namespace qm
