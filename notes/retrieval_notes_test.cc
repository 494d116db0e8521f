/*
 * Checks how retrieval notes are decoded, walked entry by entry, classified by form and reported.
 * The decoding tests are pure string work: a notes text and a 1-based position go in, the note
 * text and the moved position come out. The reporting tests run against a fake platform whose
 * files, screen and key queue show which way a report went, and AutoRunCount picks that way.
 */
#include "notes/retrieval_notes.h"

#include <string>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/fake_platform.h"
#include "platform/library.h"

namespace qm {
namespace {

// One call of DecodeNote. The expected position is as much under test as the text, because callers
// add kNoteEntryLength to it to reach the next entry.
struct DecodeCase {
  const char* name;
  std::string notes;
  int32_t position;
  std::string text;
  int32_t next;  // position after the call
};

// Codes without a tail leave the position alone. A fixed tail adds its full length even when the
// text is cut short: a split at 1 gives 1 + 21 = 22, so the next entry is at 33. Free text depends
// on its CR: in "line down" the CR is character 21, so the position becomes 21 + 1 - 11 = 11, and
// 11 + 11 = 22 is the M of MSFT.
TEST(DecodeNoteTest, EveryCodeAndTail) {
  const DecodeCase cases[] = {
      {"!", "IBM       !", 1, "disk full", 1},
      {"#", "IBM       #", 1, "disk media error", 1},
      {"@", "IBM       @", 1, "disk write-protected", 1},
      {"t", "IBM       t", 1, "//Tickvault not available", 1},
      {"j", "IBM       j", 1, "data listed as NA", 1},
      {"k", "IBM       k", 1, "not traded", 1},
      {"N", "IBM       N", 1, "not traded", 1},
      {"d", "IBM       d", 1, "//QMA not available", 1},
      {"h", "IBM       h", 1, "//PV not available", 1},
      {"f", "IBM       f", 1, "//FUTURES not available", 1},
      {"F", "IBM       F", 1, "data file missing or bad", 1},
      {"E", "IBM       E", 1, "<Esc> pressed", 1},
      {"C", "          C", 1, "communications problem", 1},
      {"S", "IBM       S", 1, "symbol in error", 1},
      {"p", "IBM       p", 1, "no pricing", 1},
      {"V", "IBM       V", 1, "request problem", 1},
      {"I", "IBM       I", 1, "incomplete history", 1},
      {"H", "          H", 1, "carrier lost", 1},
      {"l", "GCZ4      l", 1, "earlier dates unavailable", 1},
      {"A", "IBM_DS    A", 1, "split basis unknown", 1},
      {"u", "IBM_DS    u", 1, "some splits unknown", 1},
      {"D", "I.BM_DS   D", 1, "data file shared", 1},
      {"R", "IBM_DS    R", 1, "implausible data", 1},
      {"T is not a note code", "IBM       T", 1, "unknown problem", 1},
      {"Z is not a note code", "IBM       Z", 1, "unknown problem", 1},
      {"L is not l", "IBM       L", 1, "unknown problem", 1},
      {"second entry", "IBM       kMSFT      p", 12, "no pricing", 12},
      // Tails.
      {"split", "IBM       *    3 for 2  03/14/94", 1, "split 3 for 2  03/14/94", 22},
      {"split keeps inner and trailing blanks", "IBM       *  2 for 1  01/02/94    ", 1,
       "split 2 for 1  01/02/94  ", 22},
      {"split of blanks", "IBM       *                     ", 1, "split ", 22},
      {"z", "IBM       z 61", 1, "unknown problem  61", 4},
      {"x up to its CR", "IBM       xline down\rMSFT      xok", 1, "line down", 11},
      {"x to the end", "IBM       xhalted", 1, "halted", 18},
      {"x with no text", "IBM       x", 1, "", 12},
      // An "x" inside the free text is text: the next entry follows the CR.
      {"x inside the text", "IBM       xtax\rMSFT      xok", 1, "tax", 5},
      {"x text starting with x", "IBM       xxyz", 1, "xyz", 15},
      // Texts that end inside an entry.
      {"no code", "IBM       ", 1, "unknown problem", 1},
      {"short key", "IBM", 1, "unknown problem", 1},
      {"split cut short", "IBM       *  2 for", 1, "split 2 for", 22},
      {"z cut short", "IBM       z6", 1, "unknown problem 6", 4},
      {"z with no tail", "IBM       z", 1, "unknown problem ", 4},
      {"past the end", "IBM       k", 40, "unknown problem", 40},
      {"empty text", "", 1, "unknown problem", 1},
  };
  for (const DecodeCase& c : cases) {
    // DecodeNote moves its argument in place, so it gets a copy and the table stays constant.
    int32_t p = c.position;
    EXPECT_EQ(DecodeNote(c.notes, p), c.text) << c.name;
    EXPECT_EQ(p, c.next) << c.name;
  }
}

// Walking a text the way the notes block and the screen do: decode, then 11
// on to the next entry.
std::vector<std::string> Walk(const std::string& notes) {
  std::vector<std::string> texts;
  int32_t p = 1;
  // Ends because DecodeNote never moves the position back, so p grows by at least 11 each round.
  // Free text without a CR leaves it past the end.
  while (p <= static_cast<int32_t>(notes.size())) {
    texts.push_back(DecodeNote(notes, p));
    p += kNoteEntryLength;
  }
  return texts;
}

TEST(DecodeNoteTest, EntriesFollowEachOther) {
  // Keys are padded to 10 characters and the split tail to exactly 21. One blank more or less
  // would shift all the entries behind it.
  const std::string notes =
      "IBM       k"
      "MSFT      *  2 for 1  01/02/94  "
      "          z 61"
      "GM        !"
      "F         xfirst\r"
      "GE        xsecond";
  EXPECT_EQ(Walk(notes), (std::vector<std::string>{"not traded", "split 2 for 1  01/02/94  ",
                                                   "unknown problem  61", "disk full", "first",
                                                   "second"}));
}

TEST(DecodeNoteTest, FreeTextEndsAtItsCrWhateverItHolds) {
  // A path with an "x" in it, then an entry of another code: both are read
  // whole, the second from the character after the CR.
  const std::string notes =
      "IBM_DS    xcannot write history/xom.SQD: Permission denied\r"
      "GE_DS     S"
      "F_DS      xmax reached\r"
      "GM_DS     xok";
  EXPECT_EQ(Walk(notes),
            (std::vector<std::string>{"cannot write history/xom.SQD: Permission denied",
                                      "symbol in error", "max reached", "ok"}));
}

// Only the first two characters decide the form. A lone "x" is not the problem form, and an "x" in
// the code column does not make news.
TEST(DecodeNoteTest, FormsOfTheNotesText) {
  EXPECT_TRUE(IsProblemForm("xxcarrier lost"));
  EXPECT_TRUE(IsProblemForm("xx"));
  EXPECT_FALSE(IsProblemForm("x"));
  EXPECT_FALSE(IsProblemForm("IBM       k"));
  EXPECT_TRUE(IsNewsForm("xIBM      k"));
  EXPECT_FALSE(IsNewsForm("xxcarrier lost"));
  EXPECT_FALSE(IsNewsForm("IBM       x"));
}

TEST(NotesFieldTest, NeverReadsOutsideTheText) {
  EXPECT_EQ(NotesField("abcdef", 2, 3), "bcd");
  EXPECT_EQ(NotesField("abcdef", 5, 10), "ef");
  EXPECT_EQ(NotesField("abcdef", 7, 3), "");
  // The range -1 to 1 is clipped to position 1, so one character is left, not three.
  EXPECT_EQ(NotesField("abcdef", -1, 3), "a");
  EXPECT_EQ(NotesField("abcdef", 2, 0), "");
  EXPECT_EQ(NotesField("", 1, 10), "");
}

class ShowRetrievalNotesTest : public ::testing::Test {
 protected:
  ShowRetrievalNotesTest() : run(fake, shared) {}

  FakePlatform fake;
  SharedBlock shared;
  // Qualified because the base class testing::Test has a member named Run that would hide the
  // type. Declared last, so that the platform and shared block it is built from exist first and
  // outlive it.
  qm::Run run;
};

TEST_F(ShowRetrievalNotesTest, InteractiveRunShowsTheScreen) {
  shared.AutoRunCount = 0;
  // Queued before the call, since the notes screen waits for a key. The empty queue afterwards
  // shows that it was read.
  fake.PressKey(kEsc);
  ShowRetrievalNotes(run, "IBM       k");
  EXPECT_EQ(fake.Text(1, 24, 15), "Retrieval Notes");
  EXPECT_TRUE(fake.keys.empty());
  // Uses count because indexing the map with [] would create the entry.
  EXPECT_EQ(fake.files.count("autolog.dat"), 0u);
}

TEST_F(ShowRetrievalNotesTest, AutomatedRunAppendsToTheLogAndWaitsForNothing) {
  // Any count other than 0 means an automated run, negative ones included.
  for (int16_t count : {1, 5, -4}) {
    // The log is only appended to, so without this the second round would find two blocks.
    fake.files.clear();
    fake.screen = Screen{};
    shared.AutoRunCount = count;
    // This key must still be in the queue after the call, which shows that nothing waited for it.
    fake.PressKey("q");
    ShowRetrievalNotes(run, "IBM       k");
    // The 10-character key and one blank put the note text in column 12. With a single entry no
    // second column is started.
    EXPECT_EQ(fake.files["autolog.dat"], "Retrieval notes....\r\nIBM        not traded\r\n") << count;
    EXPECT_EQ(fake.keys.size(), 1u) << count;
    EXPECT_EQ(fake.Row(1), "") << count;
    fake.keys.clear();
  }
}

TEST_F(ShowRetrievalNotesTest, EmptyNotesReportNothing) {
  // Covers both ways of reporting: empty notes return before AutoRunCount is looked at.
  for (int16_t count : {0, 1}) {
    shared.AutoRunCount = count;
    fake.PressKey("q");
    // Leaves a mark on the screen that clearing or redrawing it would wipe out.
    Locate(fake.screen, 5, 5);
    Print(fake.screen, "kept");
    ShowRetrievalNotes(run, "");
    EXPECT_EQ(fake.Text(5, 5, 4), "kept") << count;
    EXPECT_EQ(fake.keys.size(), 1u) << count;
    EXPECT_EQ(fake.files.count("autolog.dat"), 0u) << count;
    fake.keys.clear();
  }
}

}  // namespace
}  // namespace qm
