// Turns the bytes a terminal sends for key presses (or a script writes to
// standard input) into the program's key texts: one character for an ordinary
// key, code 0 and the PC scan code for an extended key (arrows, Home, F1,
// <Alt>letter ...). Pure: the platform feeds it bytes and tells it when no
// further byte came in time, so a lone Esc can be told from the start of an
// escape sequence. Sequences it does not know are dropped whole.
#ifndef QM_PLATFORM_KEY_DECODER_H_
#define QM_PLATFORM_KEY_DECODER_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace qm {

// How long the platform waits after an unfinished sequence (an Esc above
// all) for its next byte before calling TimeOut(); terminals send a whole
// sequence at once, people do not type that fast.
inline constexpr double kEscapeWaitSeconds = 0.05;

// What bytes of 128 and above mean.
enum class KeyBytes : int8_t {
  kRaw = 0,   // each is a key of that code (scripts feeding code-page bytes)
  kUtf8 = 1,  // UTF-8 from a terminal, turned into the code-page byte that
              // shows the character; characters the code page lacks are dropped
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyBytes bytes = KeyBytes::kRaw) : bytes_(bytes) {}

  // Decodes bytes in arrival order; complete keys join the queue. Enter is
  // "\r" (LF alone too; the LF of CR LF adds nothing), Backspace (8 or 127)
  // is "\b", NUL is dropped, Esc + letter is <Alt>letter.
  void Feed(std::string_view bytes);

  // True while a sequence is unfinished and waits for more bytes.
  [[nodiscard]] bool Waiting() const { return !pending_.empty(); }

  // No further byte came in time (or input ended): an unfinished sequence is
  // settled. A lone Esc is Esc, Esc "O" is <Alt>O, anything else is dropped.
  void TimeOut();

  [[nodiscard]] bool HasKey() const { return !keys_.empty(); }
  [[nodiscard]] size_t QueuedKeys() const { return keys_.size(); }
  // Removes and returns the oldest key; "" when none is queued.
  std::string NextKey();

 private:
  void Step(uint8_t b);
  void Ground(uint8_t b);
  void AfterEsc(uint8_t b);
  void InControlSequence(uint8_t b);
  void InShiftSequence(uint8_t b);
  void InUtf8(uint8_t b);
  void Push(std::string key) { keys_.push_back(std::move(key)); }

  KeyBytes bytes_;
  std::string pending_;        // bytes of the unfinished sequence
  bool overlong_ = false;      // the unfinished sequence outgrew pending_
  int utf8_left_ = 0;          // continuation bytes still due
  uint32_t utf8_code_ = 0;
  bool last_was_cr_ = false;
  std::deque<std::string> keys_;
};

}  // namespace qm

#endif  // QM_PLATFORM_KEY_DECODER_H_
