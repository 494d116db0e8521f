// Shows the screen model (screen.h) on the user's terminal through ncursesw:
// each cell's code-page byte as the Unicode character it stands for, in the
// PC's 16 foreground and 8 background colours. It only draws; keys are read
// and decoded by the platform itself (key_decoder.h), so curses never reads.
#ifndef QM_PLATFORM_TERMINAL_SCREEN_H_
#define QM_PLATFORM_TERMINAL_SCREEN_H_

#include <cstdint>

#include "platform/screen.h"

struct screen;  // ncurses' SCREEN, kept out of this header with its macros

namespace qm {

// The curses colour number of PC colour pc (0-7): the PC counts blue as 1 and
// red as 4, curses the other way round.
int CursesColor(int pc);

class TerminalScreen {
 public:
  TerminalScreen() = default;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;
  ~TerminalScreen() { Stop(); }

  // Takes over the terminal on standard input and output: raw keys, no echo,
  // no CR/LF mapping, cursor hidden. Returns false, changing nothing, when
  // curses cannot run there (an unknown terminal type).
  [[nodiscard]] bool Start();
  [[nodiscard]] bool active() const { return term_ != nullptr; }

  // Draws s when it changed (s.dirty) or the terminal was resized, then clears
  // s.dirty; cheap otherwise. A terminal smaller than 80x25 shows instead
  // "needs 80x25, this terminal is COLSxROWS", and s in full once it has
  // grown.
  void Show(Screen& s);
  // Whether the terminal is smaller than the screen.
  [[nodiscard]] bool TooSmall() const;
  // Takes a new terminal size into account; the next Show draws everything.
  void Resize();
  void Beep();

  // Gives the terminal back as it was found. Harmless when not started.
  void Stop();

 private:
  int16_t PairFor(int fg, int bg);

  struct ::screen* term_ = nullptr;
  bool colors_ = false;
  bool bright_colors_ = false;  // 16 colours, else bright is shown bold
  int cursor_visibility_ = -1;
  bool redraw_all_ = false;
  bool showing_size_note_ = false;
  int16_t pairs_[16][8] = {};  // 0: not made yet
  int16_t next_pair_ = 1;
};

}  // namespace qm

#endif  // QM_PLATFORM_TERMINAL_SCREEN_H_
