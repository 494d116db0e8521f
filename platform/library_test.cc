/*
 * Runs the waiting and entry routines against a FakePlatform, whose scripted keys and clock stand
 * in for a user and real time. Tests queue keys, some with a time, call one routine, then check
 * its result along with the elapsed time, screen or line buffer.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace qm {
namespace {

TEST(LibraryTest, PauseWaitsItsTimeAcrossMidnight) {
  FakePlatform p;
  // Half a second before midnight: the clock starts over during the wait, and a plain difference
  // of readings would go negative.
  p.day_start = 86399.5;
  Pause(p, 2.5);
  EXPECT_NEAR(p.elapsed, 2.5, 1e-9);
}

TEST(LibraryTest, EndedKeyInputGivesEachWaitItsSafeAnswer) {
  FakePlatform p;
  p.keys_end_when_used_up = true;
  EXPECT_EQ(WaitKey(p), kEsc);
  EXPECT_EQ(AskChoice(p, "R", "D"), "R");
  EXPECT_EQ(AskChoice(p, "Y", "N"), "Y");
  std::string result = "x";
  // The limit of -1 switches the time-out off, so only the end of key input can finish this call.
  EditField(p, 22, 40, 10, "", result, 0, kFieldMasked, -1, 10);
  EXPECT_EQ(result, kEsc);
}

TEST(LibraryTest, AskChoiceTakesEitherCaseAndIgnoresOtherKeys) {
  FakePlatform p;
  p.PressKeys("xq");
  p.PressKey("d", 5);
  EXPECT_EQ(AskChoice(p, "R", "D"), "D");
  EXPECT_GE(p.elapsed, 5);
}

TEST(LibraryTest, WaitKeyDumpsTheScreenForScripts) {
  FakePlatform p;
  char* buf = nullptr;
  size_t len = 0;
  p.screen_log = open_memstream(&buf, &len);
  Print(p.screen, "hello");
  p.PressKey("a");
  EXPECT_EQ(WaitKey(p), "a");
  // The stream must be closed before buf and len are read; closing flushes it and sets both, and
  // the buffer is then ours to free.
  std::fclose(p.screen_log);
  const std::string text(buf, len);
  std::free(buf);
  EXPECT_EQ(text.substr(0, 6), "hello\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
  EXPECT_EQ(text.substr(text.size() - 2), "\f\n");
}

TEST(LibraryTest, AMaskedFieldNeverShowsWhatIsTyped) {
  FakePlatform p;
  p.PressKeys("SECRET1234\r");
  std::string result;
  EditField(p, 22, 40, 10, "", result, 0, kFieldMasked, -1, 10);
  EXPECT_EQ(result, "SECRET1234");
  EXPECT_EQ(p.Text(22, 40, 10), "**********");
}

TEST(LibraryTest, EditFieldKeysAndLimits) {
  struct Case {
    std::string keys;
    int max_length;
    std::string want;
  };
  const Case cases[] = {
      {"ABC\r", 10, "ABC"},
      {"ABCDEF\r", 4, "ABCD"},          // at most max_length typed
      {"AB\bC\r", 10, "AC"},            // backspace
      {"AB" + kEsc, 10, kEsc},           // Esc ends with Esc
      {"AB" + kAltSKey, 10, kAltSKey},   // so does <Alt>S
      {"A" + kHomeKey + "B\r", 10, "AB"},  // other extended keys are ignored
  };
  for (const Case& c : cases) {
    FakePlatform p;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      // An extended key is two characters but one key press; sent singly, the G of Home would be
      // typed as a letter.
      if (c.keys[i] == '\0') {
        p.PressKey(c.keys.substr(i, 2));
        ++i;
      } else {
        p.PressKey(c.keys.substr(i, 1));
      }
    }
    std::string result;
    EditField(p, 25, 17, 40, "", result, 0, kFieldPlain, -1, c.max_length);
    EXPECT_EQ(result, c.want) << c.keys;
  }
}

// The A at 100 s restarts the 120 s limit, so entry ends at 220 s, and the typed A is discarded.
TEST(LibraryTest, EditFieldTimeLimitCountsFromTheLastKey) {
  FakePlatform p;
  p.PressKey("A", 100);
  std::string result = "x";
  EditField(p, 25, 17, 40, "", result, 0, kFieldPlain, 120, 80);
  EXPECT_EQ(result, "");
  EXPECT_NEAR(p.elapsed, 220, 1e-6);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(LibraryTest, KeyWaitsSleepThroughLineTextUntilAKey) {
  FakePlatform p;
  p.OpenLine(LineSettings{});
  for (int i = 1; i <= 40; ++i) p.Deliver("text\r", i);
  p.PressKey("k", 50);
  EXPECT_EQ(WaitKey(p), "k");
  EXPECT_NEAR(p.elapsed, 50, 1e-9);
  EXPECT_EQ(p.LineWaiting(), 40 * 5);  // collected, not lost
}

}  // namespace
}  // namespace qm
