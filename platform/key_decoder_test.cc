/*
 * Plays byte sequences into a KeyDecoder and compares the keys that come out with a table. A case
 * lists its steps in arrival order: an empty step calls TimeOut(), any other is fed as bytes.
 * Check builds a decoder for each case, Decode runs the steps and drains the queue after each one,
 * and Waiting() is compared once the last step is done.
 */
#include "platform/key_decoder.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace qm {
namespace {

// The braces make a two-character string, so the leading code 0 counts; a C string would end
// there.
std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// An empty step stands for "no further byte came in time".
const std::string kPause;

struct Case {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> keys;
  bool waiting_after = false;
};

std::vector<std::string> Decode(KeyDecoder& d, const std::vector<std::string>& steps) {
  std::vector<std::string> keys;
  for (const std::string& step : steps) {
    // Nothing else settles a sequence here, so bytes in neighbouring steps join up like one
    // sequence split over two reads.
    if (step.empty())
      d.TimeOut();
    else
      d.Feed(step);
    while (d.HasKey()) keys.push_back(d.NextKey());
  }
  return keys;
}

void Check(const std::vector<Case>& cases, KeyBytes bytes) {
  for (const Case& c : cases) {
    // A new decoder per case keeps a pending sequence or a remembered CR out of the next case.
    KeyDecoder d(bytes);
    EXPECT_EQ(Decode(d, c.steps), c.keys) << c.name;
    EXPECT_EQ(d.Waiting(), c.waiting_after) << c.name;
  }
}

// In LF CR LF the first LF is an Enter, the CR is a second, and the last LF is swallowed because
// it follows the CR. The NUL case passes its length, 3, since the literal alone would end at the
// NUL.
TEST(KeyDecoderTest, OrdinaryKeys) {
  Check({
            {"letters", {"aZ5 "}, {"a", "Z", "5", " "}},
            {"ctrl-x", {"\x18"}, {"\x18"}},
            {"tab", {"\t"}, {"\t"}},
            {"enter", {"\r"}, {"\r"}},
            {"lf is enter", {"\n"}, {"\r"}},
            {"cr lf is one enter", {"\r\n"}, {"\r"}},
            {"cr lf split", {"\r", "\n"}, {"\r"}},
            {"two lf are two", {"\n\n"}, {"\r", "\r"}},
            {"lf cr lf", {"\n\r\n"}, {"\r", "\r"}},
            {"backspace 127", {"\x7f"}, {"\b"}},
            {"backspace 8", {"\b"}, {"\b"}},
            {"nul dropped", {std::string("a\0b", 3)}, {"a", "b"}},
        },
        KeyBytes::kRaw);
}

// In "esc esc" the second Esc releases the first as a key and starts a wait of its own, which the
// pause settles. Literals are split before a and 1 because a hex escape takes in all hex digits
// that follow it.
TEST(KeyDecoderTest, EscapeAndAltKeys) {
  Check({
            {"lone esc waits", {"\x1b"}, {}, true},
            {"lone esc after the wait", {"\x1b", kPause}, {"\x1b"}},
            {"alt+q", {"\x1bq"}, {Ext(16)}},
            {"alt+Q shifted", {"\x1bQ"}, {Ext(16)}},
            {"alt+p", {"\x1bp"}, {Ext(25)}},
            {"alt+m", {"\x1bm"}, {Ext(50)}},
            {"alt+s", {"\x1bs"}, {Ext(31)}},
            {"alt+a z x", {"\x1b" "a\x1bz\x1bx"}, {Ext(30), Ext(44), Ext(45)}},
            {"alt+letter split", {"\x1b", "w"}, {Ext(17)}},
            {"esc, wait, letter", {"\x1b", kPause, "q"}, {"\x1b", "q"}},
            {"esc O alone is alt+o", {"\x1bO", kPause}, {Ext(24)}},
            {"alt+o then enter", {"\x1bO\r"}, {Ext(24), "\r"}},
            {"esc esc", {"\x1b\x1b", kPause}, {"\x1b", "\x1b"}},
            {"esc then arrow", {"\x1b\x1b[A"}, {"\x1b", Ext(72)}},
            {"esc then enter", {"\x1b\r"}, {"\x1b", "\r"}},
            {"esc then backspace", {"\x1b\x7f"}, {"\x1b", "\b"}},
            {"alt+digit has no code", {"\x1b" "1x"}, {"x"}},
        },
        KeyBytes::kRaw);
}

// The tilde numbers skip 16, so two formulas meet: 15 gives 59 + 15 - 11 = 63 and 17 gives 59 + 5
// + 17 - 17 = 64.
TEST(KeyDecoderTest, TerminalSequences) {
  Check({
            {"up", {"\x1b[A"}, {Ext(72)}},
            {"down", {"\x1b[B"}, {Ext(80)}},
            {"right", {"\x1b[C"}, {Ext(77)}},
            {"left", {"\x1b[D"}, {Ext(75)}},
            {"ss3 arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {Ext(72), Ext(80), Ext(77), Ext(75)}},
            {"home forms", {"\x1b[H\x1b[1~\x1b[7~\x1bOH\x1b[1H"},
             {Ext(71), Ext(71), Ext(71), Ext(71), Ext(71)}},
            {"end forms", {"\x1b[F\x1b[4~\x1b[8~\x1bOF"}, {Ext(79), Ext(79), Ext(79), Ext(79)}},
            {"pgup pgdn", {"\x1b[5~\x1b[6~"}, {Ext(73), Ext(81)}},
            {"ins del", {"\x1b[2~\x1b[3~"}, {Ext(82), Ext(83)}},
            {"f1-f4 ss3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {Ext(59), Ext(60), Ext(61), Ext(62)}},
            {"f1 f5 tilde", {"\x1b[11~\x1b[15~"}, {Ext(59), Ext(63)}},
            {"f6 f10 tilde", {"\x1b[17~\x1b[21~"}, {Ext(64), Ext(68)}},
            {"linux console f1 f5", {"\x1b[[A\x1b[[E"}, {Ext(59), Ext(63)}},
            {"keys around", {"a\x1b[Bb"}, {"a", Ext(80), "b"}},
        },
        KeyBytes::kRaw);
}

TEST(KeyDecoderTest, SequencesSplitAcrossReads) {
  Check({
            {"esc | [ | A", {"\x1b", "[", "A"}, {Ext(72)}},
            {"esc[1 | 5~", {"\x1b[1", "5~"}, {Ext(63)}},
            {"esc O | P", {"\x1bO", "P"}, {Ext(59)}},
            {"pending csi", {"\x1b[2"}, {}, true},
            {"esc[[ | B", {"\x1b[[", "B"}, {Ext(60)}},
        },
        KeyBytes::kRaw);
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  // The decoder stores only 16 bytes, here Esc, [ and 14 nines, yet consumes the rest up to the
  // tilde, so no digit turns up as a typed key.
  const std::string overlong = "\x1b[" + std::string(40, '9') + "~z";
  Check({
            {"unknown tilde number", {"\x1b[99~x"}, {"x"}},
            {"ctrl+up", {"\x1b[1;5Ab"}, {"b"}},
            {"f12 has no code here", {"\x1b[24~"}, {}},
            {"bracketed paste marks", {"\x1b[200~hi\x1b[201~"}, {"h", "i"}},
            {"shift-tab", {"\x1b[Z"}, {}},
            {"unknown ss3", {"\x1bOx"}, {}},
            {"modified ss3", {"\x1bO1;2P"}, {}},
            {"overlong csi", {overlong}, {"z"}},
            {"csi cut off at the wait", {"\x1b[", kPause, "A"}, {"A"}},
            {"csi cut off by esc", {"\x1b[12\x1b", kPause}, {"\x1b"}},
            {"csi cut off by a control", {"\x1b[1\r"}, {"\r"}},
            {"linux f-key form unknown", {"\x1b[[Zq"}, {"q"}},
        },
        KeyBytes::kRaw);
}

// C3 A9 gives 3 * 64 + 41 = 233, e acute, which the code page shows at 0x82. The euro sign is read
// to its third byte before it is dropped, so no part of it becomes a key.
TEST(KeyDecoderTest, HighBytes) {
  Check({{"raw byte is a key", {"\xe9\x82"}, {"\xe9", "\x82"}}}, KeyBytes::kRaw);
  Check({
            {"e acute", {"\xc3\xa9"}, {"\x82"}},
            {"box line", {"\xe2\x94\x80"}, {"\xc4"}},
            {"split character", {"\xc3", "\xa9"}, {"\x82"}},
            {"split at the wait", {"\xc3", kPause, "a"}, {"a"}},
            {"not in the code page", {"\xe2\x82\xac" "a"}, {"a"}},
            {"stray continuation", {"\xa9" "a"}, {"a"}},
            {"cut off by ascii", {"\xc3" "A"}, {"A"}},
            {"pending character", {"\xe2\x94"}, {}, true},
        },
        KeyBytes::kUtf8);
}

}  // namespace
}  // namespace qm
