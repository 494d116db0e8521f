#include "platform/terminal_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace qm {

int CursesColor(int pc) {
  static const int kCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return kCurses[pc & 7];
}

bool TerminalScreen::Start() {
  if (term_ != nullptr) return true;
  std::setlocale(LC_ALL, "");
  // newterm, unlike initscr, returns instead of ending the program when the
  // terminal type is unknown.
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) return false;
  set_term(term_);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  // Curses would cut a refresh short whenever a key waits to be read; the
  // keys are ours to read, and the screen must be drawn whole.
  typeahead(-1);
  if (has_colors()) {
    start_color();
    colors_ = true;
    bright_colors_ = COLORS >= 16;
  }
  curs_set(0);
  cursor_visibility_ = 0;
  clear();
  redraw_all_ = true;
  return true;
}

int16_t TerminalScreen::PairFor(int fg, int bg) {
  int16_t& pair = pairs_[fg & 15][bg & 7];
  if (pair != 0) return pair;
  if (next_pair_ >= COLOR_PAIRS) return 0;  // out of pairs: terminal default
  const int shown_fg = CursesColor(fg) + (bright_colors_ && fg >= 8 ? 8 : 0);
  init_pair(next_pair_, static_cast<short>(shown_fg), static_cast<short>(CursesColor(bg)));
  pair = next_pair_++;
  return pair;
}

bool TerminalScreen::TooSmall() const {
  return term_ != nullptr && (LINES < kScreenRows || COLS < kScreenCols);
}

void TerminalScreen::Show(Screen& s) {
  if (term_ == nullptr) return;
  if (TooSmall()) {
    // A clipped box would hide the messages that matter; say why instead.
    if (showing_size_note_ && !redraw_all_) return;
    erase();
    char note[80];
    std::snprintf(note, sizeof note, "needs %dx%d, this terminal is %dx%d", kScreenCols,
                  kScreenRows, COLS, LINES);
    mvaddnstr(0, 0, note, COLS);
    if (LINES > 1) mvaddnstr(1, 0, "(make it larger, or press Esc)", COLS);
    refresh();
    showing_size_note_ = true;
    redraw_all_ = false;
    return;
  }
  if (showing_size_note_) {
    showing_size_note_ = false;
    erase();
    redraw_all_ = true;
  }
  if (!s.dirty && !redraw_all_) return;
  const int rows = std::min(LINES, kScreenRows);
  const int cols = std::min(COLS, kScreenCols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = s.cells[r][c];
      attr_t attr = A_NORMAL;
      int16_t pair = 0;
      if (colors_) {
        // Pairs keep one foreground of 16: bright needs bold only on 8.
        pair = PairFor(bright_colors_ ? cell.fg : cell.fg & 7, cell.bg);
        if (!bright_colors_ && cell.fg >= 8) attr |= A_BOLD;
      } else {
        if (cell.fg >= 8) attr |= A_BOLD;
        if (cell.bg == 7) attr |= A_REVERSE;
      }
      wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
      cchar_t cc;
      setcchar(&cc, text, attr, pair, nullptr);
      // The bottom-right cell reports an error (the cursor cannot advance)
      // but is drawn all the same.
      mvadd_wch(r, c, &cc);
    }
  }
  const int visibility = s.cursor_shown ? 1 : 0;
  if (visibility != cursor_visibility_) {
    curs_set(visibility);
    cursor_visibility_ = visibility;
  }
  if (rows > 0 && cols > 0)
    move(std::clamp(s.row - 1, 0, rows - 1), std::clamp(s.col - 1, 0, cols - 1));
  refresh();
  s.dirty = false;
  redraw_all_ = false;
}

void TerminalScreen::Resize() {
  if (term_ == nullptr) return;
  winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  erase();
  clearok(curscr, TRUE);
  redraw_all_ = true;
}

void TerminalScreen::Beep() {
  if (term_ != nullptr) beep();
}

void TerminalScreen::Stop() {
  if (term_ == nullptr) return;
  curs_set(1);
  endwin();
  delscreen(term_);
  term_ = nullptr;
  std::fflush(stdout);
}

}  // namespace qm
