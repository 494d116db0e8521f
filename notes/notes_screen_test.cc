/*
 * Runs ShowNotesScreen on a fake platform and checks the screens a user would have seen. A test
 * queues its keys first, since the call returns only on its closing key or at the end of key
 * input, and then looks at the shots: shots[0] is the screen before the first key took effect,
 * shots[1] the one before the second. Entries builds numbered notes, and ExpectEntry works out
 * from the same number what must stand in a row. Rows and columns count from 1 in the helpers but
 * from 0 in cells.
 */
#include "notes/notes_screen.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/fake_platform.h"
#include "platform/library.h"
#include "platform/screen.h"

namespace qm {
namespace {

// Keeps the screen as it stood whenever a key was taken, which is what the
// user saw when pressing it.
class ShotPlatform : public FakePlatform {
 public:
  // An empty answer means that no key was taken and leaves no shot, so the number of shots equals
  // the number of keys used.
  std::string ReadKey() override {
    std::string key = FakePlatform::ReadKey();
    if (!key.empty()) shots.push_back(screen);
    return key;
  }
  // A screen that keeps waiting after key input has ended would ask forever.
  bool KeysEnded() override {
    // The 1001st ask after the end throws, which turns an endless wait into a failed test. The
    // count runs on through the life of the object, so a test with several cases has to reset it.
    const bool ended = FakePlatform::KeysEnded();
    if (ended && ++ended_asks > 1000) throw std::runtime_error("still waiting after keys ended");
    return ended;
  }
  std::vector<Screen> shots;
  int ended_asks = 0;
};

// The bytes of count cells from (row, col), trailing blanks removed.
std::string TextAt(const Screen& s, int row, int col, int count = kScreenCols) {
  // A stretch that would pass the right edge is cut there. Blanks at the front are kept, so text
  // that starts too far right does not compare equal, while an empty stretch gives "".
  std::string out;
  for (int c = col; c < col + count && c <= kScreenCols; ++c) out += static_cast<char>(s.cells[row - 1][c - 1].ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The cursor is not compared; a test that cares about it looks at cursor_shown itself.
bool SameScreen(const Screen& a, const Screen& b) {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& x = a.cells[r][c];
      const Cell& y = b.cells[r][c];
      if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg) return false;
    }
  return true;
}

// Entry i (from 1) of a list: key "ISS" and two digits, codes in turn.
const char kCodes[] = "kSpF";
// In the order of kCodes. Both are indexed with (i - 1) % 4, so entry 5 has code "k" and "not
// traded" again.
const char* const kCodeTexts[] = {"not traded", "symbol in error", "no pricing",
                                  "data file missing or bad"};
// Two digits keep the key at five characters, which holds for i up to 99.
std::string Key(int i) { return std::string("ISS") + (i < 10 ? "0" : "") + std::to_string(i); }
// Five blanks fill the key to 10, and the code makes 11 characters; any other length would shift
// the entries after it.
std::string Entry(int i) { return Key(i) + "     " + kCodes[(i - 1) % 4]; }
std::string Entries(int n) {
  std::string notes;
  for (int i = 1; i <= n; ++i) notes += Entry(i);
  return notes;
}

class NotesScreenTest : public ::testing::Test {
 protected:
  // The checks of bg against 1 show that the screen takes its background from shared.
  NotesScreenTest() : run(fake, shared) { shared.BackColor = 1; }

  // Entry i stands in line row, first or second, as key and note text.
  void ExpectEntry(const Screen& s, int row, bool second, int i) {
    const std::string key = Key(i);
    // The first entry has a blank, ten columns of key and a blank, so its note starts in column
    // 13. The second has its key from 43 and two blanks after it, so its note starts in 55. The
    // widths 30 and 26 reach to column 42 and column 80, so anything extra in that half of the row
    // shows up.
    const int key_col = second ? 43 : 2;
    const int note_col = second ? 55 : 13;
    EXPECT_EQ(TextAt(s, row, key_col, 10), key) << "row " << row;
    EXPECT_EQ(TextAt(s, row, note_col, second ? 26 : 30), kCodeTexts[(i - 1) % 4]) << "row " << row;
  }

  void ExpectHeadings(const Screen& s) {
    EXPECT_EQ(TextAt(s, 1, 1), std::string(23, ' ') + "Retrieval Notes");
    EXPECT_EQ(TextAt(s, 2, 1, 12), " Ticker");
    EXPECT_EQ(TextAt(s, 2, 13, 30), "Note");
    EXPECT_EQ(TextAt(s, 2, 43, 12), "Ticker");
    EXPECT_EQ(TextAt(s, 2, 55), "Note");
    EXPECT_EQ(TextAt(s, 3, 1, 12), " ======");
    EXPECT_EQ(TextAt(s, 3, 13, 30), "====");
    EXPECT_EQ(TextAt(s, 3, 43, 12), "======");
    EXPECT_EQ(TextAt(s, 3, 55), "====");
    // Row 1, column 24, the first letter of the title; cells[2][1] is the first "=" under Ticker.
    EXPECT_EQ(s.cells[0][23].fg, 15);
    EXPECT_EQ(s.cells[2][1].fg, 15);
    EXPECT_EQ(s.cells[0][23].bg, 1);
  }

  void ExpectFooter(const Screen& s, bool restart, bool next_page) {
    EXPECT_EQ(TextAt(s, 24, 1), " " + std::string(78, '_'));
    // The four stretches of row 25 join without a gap, from columns 1, 25, 45 and 66, so a hint
    // left over from another page would be found.
    EXPECT_EQ(TextAt(s, 25, 1, 24), restart ? " <Home> restart notes" : "");
    EXPECT_EQ(TextAt(s, 25, 25, 20), next_page ? "<PgDn> next page" : "");
    EXPECT_EQ(TextAt(s, 25, 45, 21), "<E>xplanations");
    EXPECT_EQ(TextAt(s, 25, 66), "<Esc> menu");
    EXPECT_EQ(s.cells[23][1].fg, 15);
    EXPECT_EQ(s.cells[24][44].fg, 15);
    EXPECT_EQ(s.cells[24][65].bg, 1);
  }

  // run is built from fake and shared and so must be declared after them, as members are set up in
  // the order of their declaration.
  ShotPlatform fake;
  SharedBlock shared;
  qm::Run run;
};

TEST_F(NotesScreenTest, OnePageIgnoresHomeAndPgDn) {
  // With a single page <Home> and <PgDn> are not offered, and a small "e" is not "E". The first
  // four keys must change nothing, and Esc ends the call.
  for (const std::string& key : {kHomeKey, kPgDnKey, std::string("e"), std::string("x"), kEsc})
    fake.PressKey(key);
  ShowNotesScreen(run, Entry(1));
  ASSERT_EQ(fake.shots.size(), 5u);
  const Screen& s = fake.shots[0];
  ExpectHeadings(s);
  EXPECT_EQ(TextAt(s, 4, 1), " ISS01      not traded");
  EXPECT_EQ(s.cells[3][1].fg, 7);
  for (int row = 5; row <= 23; ++row) EXPECT_EQ(TextAt(s, row, 1), "") << row;
  ExpectFooter(s, false, false);
  for (size_t i = 1; i < fake.shots.size(); ++i) EXPECT_TRUE(SameScreen(s, fake.shots[i])) << "key " << i;
  EXPECT_EQ(shared.AbortMark, "");
}

TEST_F(NotesScreenTest, ThirtyEightEntriesFillOnePage) {
  fake.PressKey(kPgDnKey);
  fake.PressKey(kEsc);
  ShowNotesScreen(run, Entries(38));
  ASSERT_EQ(fake.shots.size(), 2u);
  const Screen& s = fake.shots[0];
  // Row 4 holds entries 1 and 2, row 22 entries 37 and 38.
  for (int row = 4; row <= 22; ++row) {
    ExpectEntry(s, row, false, 2 * (row - 4) + 1);
    ExpectEntry(s, row, true, 2 * (row - 4) + 2);
  }
  EXPECT_EQ(TextAt(s, 23, 1), "");
  ExpectFooter(s, false, false);
  EXPECT_TRUE(SameScreen(s, fake.shots[1]));
}

TEST_F(NotesScreenTest, ThirtyNinthEntryOnTheNextPage) {
  // shots[0] is the first page, shots[1] to [3] the second, seen by the keys <PgDn>, "q" and
  // <Home>, and shots[4] the first again, seen by Esc.
  for (const std::string& key : {kPgDnKey, kPgDnKey, std::string("q"), kHomeKey, kEsc}) fake.PressKey(key);
  ShowNotesScreen(run, Entries(39));
  ASSERT_EQ(fake.shots.size(), 5u);
  const Screen& first = fake.shots[0];
  ExpectEntry(first, 4, false, 1);
  ExpectEntry(first, 22, true, 38);
  ExpectFooter(first, false, true);

  const Screen& second = fake.shots[1];
  ExpectHeadings(second);
  ExpectEntry(second, 4, false, 39);
  EXPECT_EQ(TextAt(second, 4, 43), "");
  for (int row = 5; row <= 23; ++row) EXPECT_EQ(TextAt(second, row, 1), "") << row;
  ExpectFooter(second, true, false);
  // PgDn is not offered on the last page, nor is any other key taken.
  EXPECT_TRUE(SameScreen(second, fake.shots[2]));
  EXPECT_TRUE(SameScreen(second, fake.shots[3]));
  // Home goes back to the first page.
  EXPECT_TRUE(SameScreen(first, fake.shots[4]));
}

TEST_F(NotesScreenTest, ExplanationsThenTheFirstPage) {
  // <PgDn> comes first so that the explanations are called up from the second page; otherwise a
  // return to the first would prove nothing. Shots 2 to 4 are the explanation screens, left with a
  // blank, "z" and "q" to show that any key will do.
  for (const std::string& key :
       {kPgDnKey, std::string("E"), std::string(" "), std::string("z"), std::string("q"), kEsc})
    fake.PressKey(key);
  ShowNotesScreen(run, Entries(39));
  ASSERT_EQ(fake.shots.size(), 6u);

  // One row of an explanation screen; an empty message marks the second line of the pair above it.
  struct Line {
    int row;
    const char* message;
    const char* explanation;
  };
  const Line first_screen[] = {
      {3, "//TICKVAULT not available", "Resume retrieval in 30 minutes."},
      {5, "//FUTURES not available", "Resume retrieval in 30 minutes."},
      {7, "//PV not available", "Resume retrieval in 30 minutes."},
      {9, "//QMA not available", "Resume retrieval in 30 minutes."},
      {11, "<Esc> pressed", "You pressed <Esc> to interrupt the retrieval."},
      {13, "carrier lost", "The modem was disconnected; use Resume Retrieval"},
      {14, "", "to continue."},
      {16, "communications problem", "Phone line was lost; use Resume Retrieval"},
      {17, "", "to continue."},
      {19, "data file missing or bad", "This issue's historical data file is missing."},
      {20, "", "Use your backups to restore this file."},
      {22, "earlier dates unavailable", "You requested dates on //FUTURES contracts"},
      {23, "", "which precede the available data."},
  };
  const Line second_screen[] = {
      {3, "data listed as NA", "Some data was not available on TICKVAULT. The"},
      {4, "", "previous close was carried forward with 0 volume."},
      {6, "disk full", "Data disk is full. Use View/Edit Data to check"},
      {7, "", "this issue for blocks of zero data."},
      {9, "incomplete history", "You requested more data than is available."},
      {11, "no pricing", "TICKVAULT has no historical data on this issue."},
      {13, "not traded", "The issue did not trade on a particular day. The"},
      {14, "", "previous close was carried forward with 0 volume."},
      {16, "request problem", "Check the symbol in //SYMBOL,//FUTURES,//TICKVAULT."},
      {18, "split x for y  mm/dd/yy", "Data adjusted for a split as of the given date."},
      {20, "symbol in error", "Check the symbol in //SYMBOL,//FUTURES,//TICKVAULT."},
      {22, "unknown problem", "An unknown problem occurred. Use Resume Retrieval"},
      {23, "", "to try again. If problem continues, redo retrieval."},
  };
  // The notes a task writes with their own text (a file it could not
  // write, the signal that stopped it), and the history task's on its files.
  const Line third_screen[] = {
      {3, "cannot write FILE: reason", "The file named could not be written, for the"},
      {4, "", "reason given; mend it, then Resume Retrieval."},
      {6, "stopped by SIGTERM", "The run was stopped by a signal (a time limit,"},
      {7, "", "Ctrl-C or a kill); use Resume Retrieval."},
      {9, "data file shared", "Another issue's name gives the same data file"},
      {10, "", "name. Rename one of the two issues."},
      {12, "implausible data", "A line of prices that cannot be a market day's"},
      {13, "", "was left out. Fetch those dates again."},
      {15, "split basis unknown", "Stored prices could not be matched to the"},
      {16, "", "split adjustment. Fetch the whole history again."},
      {18, "some splits unknown", "No split is known before the quote history's"},
      {19, "", "first day, nor for an option of an unknown stock."},
  };
  auto expect_screen = [](const Screen& s, const auto& lines, const char* prompt) {
    EXPECT_EQ(TextAt(s, 1, 1, 29), "Message");
    EXPECT_EQ(TextAt(s, 1, 30), "Explanation/Solution");
    EXPECT_EQ(s.cells[0][29].fg, 15);
    EXPECT_EQ(TextAt(s, 2, 1), "");
    // Indexed by screen row, so 26 places cover rows up to 25. Rows that the table does not name
    // keep "" and are checked to be empty, among them the gaps between pairs.
    std::vector<std::string> want(26);
    std::vector<std::string> explanation(26);
    for (const Line& l : lines) {
      want[l.row] = l.message;
      explanation[l.row] = l.explanation;
    }
    for (int row = 3; row <= 24; ++row) {
      EXPECT_EQ(TextAt(s, row, 1, 29), want[row]) << "row " << row;
      EXPECT_EQ(TextAt(s, row, 30), explanation[row]) << "row " << row;
    }
    EXPECT_EQ(s.cells[2][0].fg, 7);
    EXPECT_EQ(s.cells[2][29].fg, 7);
    EXPECT_EQ(TextAt(s, 25, 1), prompt);
    EXPECT_EQ(s.cells[24][0].fg, 15);
    EXPECT_EQ(s.cells[24][0].bg, 1);
    EXPECT_TRUE(s.cursor_shown);
  };
  expect_screen(fake.shots[2], first_screen, "Press any key for additional messages");
  expect_screen(fake.shots[3], second_screen, "Press any key for additional messages");
  expect_screen(fake.shots[4], third_screen, "Press any key to return to the notes");

  // Back on the first page whatever page was shown before, with the cursor
  // hidden again.
  EXPECT_TRUE(SameScreen(fake.shots[0], fake.shots[5]));
  EXPECT_FALSE(fake.shots[5].cursor_shown);
  ExpectFooter(fake.shots[5], false, true);
}

TEST_F(NotesScreenTest, ProblemFormShowsItsMessageAndAbandonsTheRun) {
  fake.PressKey("q");
  // This key must stay in the queue: the message waits for one key, and the next belongs to
  // whatever reads keys after it.
  fake.PressKey(kEsc);
  ShowNotesScreen(run, "xxcarrier lost");
  ASSERT_EQ(fake.shots.size(), 1u);
  const Screen& s = fake.shots[0];
  // No title or list is drawn in this form, so everything above the box is empty.
  for (int row = 1; row <= 19; ++row) EXPECT_EQ(TextAt(s, row, 1), "") << row;
  // The box is drawn with bytes above 127, which are negative where char is signed; the cast makes
  // them comparable with 218.
  EXPECT_EQ(static_cast<uint8_t>(TextAt(s, 20, 6, 1)[0]), 218);  // the empty status box
  EXPECT_EQ(TextAt(s, 21, 9, 60), "Problem with update session.");
  EXPECT_EQ(TextAt(s, 22, 9, 60), "carrier lost");
  EXPECT_EQ(TextAt(s, 23, 9, 60), "Press any key to return to menu.");
  EXPECT_EQ(TextAt(s, 24, 9, 60), "");
  EXPECT_EQ(s.cells[20][8].fg, 7);
  EXPECT_EQ(shared.AbortMark, "abort");
  EXPECT_EQ(fake.keys.size(), 1u);  // one key only
}

TEST_F(NotesScreenTest, AProblemMessageTooLongForARowTakesTwoInTheBox) {
  fake.PressKey("q");
  // After the "xx" the message has 92 characters. The last blank within reach is at index 60, so
  // the first line gets 60 characters and the second the other 31.
  ShowNotesScreen(run, "xxcannot write data/lastquot.dat.tmp: No space left on device; rest of "
                       "list lost, run it again");
  ASSERT_EQ(fake.shots.size(), 1u);
  const Screen& s = fake.shots[0];
  EXPECT_EQ(TextAt(s, 22, 9, 64), "cannot write data/lastquot.dat.tmp: No space left on device;");
  EXPECT_EQ(TextAt(s, 23, 9, 64), "rest of list lost, run it again");
  EXPECT_EQ(TextAt(s, 24, 9, 64), "Press any key to return to menu.");
  // Text of up to 64 characters from column 9 ends in column 72 at the latest, just short of the
  // side in column 73.
  EXPECT_EQ(static_cast<uint8_t>(TextAt(s, 22, 73, 1)[0]), 179);  // the box's right side stands
}

TEST_F(NotesScreenTest, NewsFormHasItsOwnTitle) {
  fake.PressKey(kEsc);
  // The leading "x" is part of the first key, which it fills to 10 characters together with "IBM"
  // and six blanks, and so it appears on the screen as well.
  ShowNotesScreen(run, "xIBM      kMSFT      p");
  ASSERT_EQ(fake.shots.size(), 1u);
  const Screen& s = fake.shots[0];
  EXPECT_EQ(TextAt(s, 1, 1), std::string(23, ' ') + "News Notes");
  // "not traded" ends in column 22, and 20 blanks lead to the second key in column 43. The list
  // starts in row 2, where the other form has its headings.
  EXPECT_EQ(TextAt(s, 2, 1), " xIBM       not traded" + std::string(20, ' ') + "MSFT        no pricing");
  EXPECT_EQ(TextAt(s, 3, 1), "");
  ExpectFooter(s, false, false);
  EXPECT_EQ(shared.AbortMark, "");
}

TEST_F(NotesScreenTest, LongFirstNotePushesTheSecondEntryDown) {
  fake.PressKey(kEsc);
  const std::string halted = "halted for the rest of the session.";  // 35 characters
  // From column 13 the 35 characters reach column 47, past the 43 where the second key belongs, so
  // GE moves to row 5. Its own note has no closing CR and is read to the end of the notes.
  ShowNotesScreen(run, "AAPL      x" + halted + "\rGE        xok");
  const Screen& s = fake.shots.at(0);
  EXPECT_EQ(TextAt(s, 4, 1), " AAPL       " + halted);
  EXPECT_EQ(TextAt(s, 5, 1, 42), "");
  EXPECT_EQ(TextAt(s, 5, 43), "GE          ok");
}

TEST_F(NotesScreenTest, EndedKeyInputNeverHangs) {
  struct Case {
    const char* name;
    std::string notes;
    std::string esc_key;
    std::vector<std::string> keys;
    const char* abort_mark;
  };
  // With "Q" as EscKey the Esc that WaitKey answers at the end of input matches nothing, so these
  // cases return through KeysEnded alone. The third also passes through the explanation screens
  // with no keys left for them.
  const Case cases[] = {
      {"notes", Entries(3), kEsc, {}, ""},
      {"notes, other EscKey", Entries(3), "Q", {}, ""},
      {"after PgDn and E", Entries(40), "Q", {kPgDnKey, "E"}, ""},
      {"problem form", "xxcommunications problem", kEsc, {}, "abort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so what an earlier one left in the queue, the count of asks and
    // AbortMark is cleared before the next. The shots pile up, but nothing here reads them.
    fake.keys.clear();
    fake.keys_end_when_used_up = true;
    fake.ended_asks = 0;
    shared.EscKey = c.esc_key;
    shared.AbortMark.clear();
    for (const std::string& key : c.keys) fake.PressKey(key);
    ShowNotesScreen(run, c.notes);
    EXPECT_EQ(shared.AbortMark, c.abort_mark);
  }
}

}  // namespace
}  // namespace qm
