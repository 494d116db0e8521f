/*
 * Shows the notes of a retrieval and moves about in them by key. ShowNotesScreen sends a problem
 * message to ShowProblem and otherwise draws title, list and footer in a loop, one page at a time.
 * The place in the notes is p, a position counted from 1 that ListPage moves on; after a page it
 * stands where the next one starts and tells whether there is one. All drawing goes to one Screen
 * whose colour and row carry over from call to call, so Color comes before the text it is meant
 * for.
 */
#include "notes/notes_screen.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "line/status.h"
#include "notes/retrieval_notes.h"
#include "platform/library.h"
#include "platform/screen.h"
#include "run/task_result.h"

namespace qm {

namespace {

constexpr int kHeading = 15;
constexpr int kText = 7;
constexpr int kFirstListRow = 4;
constexpr int kFirstNewsRow = 2;
// Row 23 stays empty above the footer's rule in row 24. Rows 4 to 22 give 19 lines, or 38 entries
// of ordinary length.
constexpr int kLastListRow = 22;
constexpr int kSecondKeyColumn = 43;
constexpr int kExplanationColumn = 30;
// Nine pairs fit while few of them have a second line: four such pairs and five single ones end in
// row 23, but six and three would reach the prompt in row 25. A new entry in the table shifts the
// later ones, so the sum has to hold for each group of nine.
constexpr int kPairsPerScreen = 9;

// The message has columns 1 to 29, as the explanation is printed from column 30. A null second
// line means that one is enough; the longest lines in the table have 51 characters and end in
// column 80.
struct Explanation {
  const char* message;
  const char* lines[2];
};

// The notes that name a signal, a file or a file's basis come on a third
// screen, after the eighteen of the first two.
constexpr Explanation kExplanations[] = {
    {"//TICKVAULT not available", {"Resume retrieval in 30 minutes.", nullptr}},
    {"//FUTURES not available", {"Resume retrieval in 30 minutes.", nullptr}},
    {"//PV not available", {"Resume retrieval in 30 minutes.", nullptr}},
    {"//QMA not available", {"Resume retrieval in 30 minutes.", nullptr}},
    {"<Esc> pressed", {"You pressed <Esc> to interrupt the retrieval.", nullptr}},
    {"carrier lost", {"The modem was disconnected; use Resume Retrieval", "to continue."}},
    {"communications problem", {"Phone line was lost; use Resume Retrieval", "to continue."}},
    {"data file missing or bad",
     {"This issue's historical data file is missing.", "Use your backups to restore this file."}},
    {"earlier dates unavailable",
     {"You requested dates on //FUTURES contracts", "which precede the available data."}},
    {"data listed as NA",
     {"Some data was not available on TICKVAULT. The",
      "previous close was carried forward with 0 volume."}},
    {"disk full",
     {"Data disk is full. Use View/Edit Data to check", "this issue for blocks of zero data."}},
    {"incomplete history", {"You requested more data than is available.", nullptr}},
    {"no pricing", {"TICKVAULT has no historical data on this issue.", nullptr}},
    {"not traded",
     {"The issue did not trade on a particular day. The",
      "previous close was carried forward with 0 volume."}},
    {"request problem", {"Check the symbol in //SYMBOL,//FUTURES,//TICKVAULT.", nullptr}},
    {"split x for y  mm/dd/yy", {"Data adjusted for a split as of the given date.", nullptr}},
    {"symbol in error", {"Check the symbol in //SYMBOL,//FUTURES,//TICKVAULT.", nullptr}},
    {"unknown problem",
     {"An unknown problem occurred. Use Resume Retrieval",
      "to try again. If problem continues, redo retrieval."}},
    {"cannot write FILE: reason",
     {"The file named could not be written, for the", "reason given; mend it, then Resume Retrieval."}},
    {"stopped by SIGTERM",
     {"The run was stopped by a signal (a time limit,", "Ctrl-C or a kill); use Resume Retrieval."}},
    {"data file shared",
     {"Another issue's name gives the same data file", "name. Rename one of the two issues."}},
    {"implausible data",
     {"A line of prices that cannot be a market day's", "was left out. Fetch those dates again."}},
    {"split basis unknown",
     {"Stored prices could not be matched to the", "split adjustment. Fetch the whole history again."}},
    {"some splits unknown",
     {"No split is known before the quote history's", "first day, nor for an option of an unknown stock."}},
};
constexpr int kExplanationCount = static_cast<int>(std::size(kExplanations));

// Up to nine pairs from row 3, an empty row between pairs. Placed by row so
// that no screen scrolls.
void DrawExplanations(Screen& s, int first) {
  int row = 3;
  for (int i = first; i < first + kPairsPerScreen && i < kExplanationCount; ++i) {
    const Explanation& e = kExplanations[i];
    Locate(s, row, 1);
    Print(s, e.message);
    for (const char* line : e.lines) {
      if (line == nullptr) break;
      Locate(s, row, kExplanationColumn);
      Print(s, line);
      // Each line takes a row, and the step after the loop leaves one empty: a pair in rows 13 and
      // 14 puts the next in row 16.
      ++row;
    }
    ++row;
  }
}

// Any key, Esc too, just brings the next screen. With 24 explanations first takes the values 0, 9
// and 18.
void ShowExplanations(Run& run) {
  Screen& s = run.p.screen;
  const int bg = run.shared.BackColor;
  Color(s, kHeading, bg);
  ClearScreen(s);
  Locate(s, 1, 1);
  Print(s, "Message");
  Locate(s, 1, kExplanationColumn);
  Print(s, "Explanation/Solution");
  Color(s, kText, bg);
  for (int first = 0; first < kExplanationCount; first += kPairsPerScreen) {
    if (first > 0) {
      // The headings of rows 1 and 2 stay.
      SetWindow(s, 3, kScreenRows);
      ClearWindow(s);
      ResetWindow(s);
    }
    DrawExplanations(s, first);
    Color(s, kHeading, bg);
    if (first == 0) {
      // The cursor is turned on here for the first screen and stays on for the later ones, until
      // it is hidden after the loop.
      Locate(s, 25, 1, true);
    } else {
      Locate(s, 25, 1);
    }
    Print(s, first + kPairsPerScreen < kExplanationCount ? "Press any key for additional messages"
                                                         : "Press any key to return to the notes");
    Color(s, kText, bg);
    WaitKey(run.p);
  }
  ShowCursor(s, false);
}

// The status box's text width, from column 9.
constexpr size_t kBoxText = 64;

// text in lines of at most width, broken at blanks where it can be.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > width) {
    // The search starts at index width, so a blank right after a full line counts: "abcd ef" at
    // width 4 gives "abcd" and "ef". With no blank, or one at the very start, the cut falls at
    // width, which must be above 0 for the loop to get on.
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
  }
  lines.push_back(rest);
  return lines;
}

void ShowProblem(Run& run, const std::string& notes) {
  Screen& s = run.p.screen;
  ShowStatus(run, kStatusBox);
  Locate(s, 21, 9);
  Print(s, "Problem with update session.");
  // A message that names a file may not fit one row: it takes two, and the
  // prompt moves down one, all inside the box.
  std::vector<std::string> lines = Wrapped(notes.substr(2), kBoxText);
  // What is left of a message after two lines is dropped; a third would push the prompt out of the
  // box.
  if (lines.size() > 2) lines.resize(2);
  int row = 22;
  for (const std::string& line : lines) {
    Locate(s, row++, 9);
    Print(s, line);
  }
  Locate(s, row, 9);
  Print(s, "Press any key to return to menu.");
  WaitKey(run.p);
  // Set whichever key was pressed, and also when WaitKey came back because key input had ended.
  run.shared.AbortMark = kAbortMark;
}

void DrawTitle(Screen& s, bool news) {
  Locate(s, 1, 24);
  // News has no column headings, which is why its list can start in row 2.
  if (news) {
    Print(s, "News Notes");
    return;
  }
  Print(s, "Retrieval Notes");
  Locate(s, 2, 1);
  Print(s, " Ticker");
  Locate(s, 2, 13);
  Print(s, "Note");
  Locate(s, 2, kSecondKeyColumn);
  Print(s, "Ticker");
  Locate(s, 2, 55);
  Print(s, "Note");
  Locate(s, 3, 1);
  Print(s, " ======");
  Locate(s, 3, 13);
  Print(s, "====");
  Locate(s, 3, kSecondKeyColumn);
  Print(s, "======");
  Locate(s, 3, 55);
  Print(s, "====");
}

// Lists entries from p, two to a line, until the notes end or row 22 is
// done; leaves p at the first entry not shown.
void ListPage(Screen& s, const std::string& notes, bool news, int32_t& p) {
  const int32_t length = static_cast<int32_t>(notes.size());
  Locate(s, news ? kFirstNewsRow : kFirstListRow, 1);
  do {
    // The key is taken before DecodeNote is given p: a note with its own text is longer than
    // kNoteEntryLength, so p must move further for it.
    std::string key = NotesField(notes, p, kNoteKeyLength);
    Print(s, " " + key + " " + DecodeNote(notes, p));
    p += kNoteEntryLength;
    if (p < length) {
      // A first note that runs past column 43 sends the second entry to the next row. The loop
      // therefore goes by s.row and not by a count of entries.
      TabTo(s, kSecondKeyColumn);
      key = NotesField(notes, p, kNoteKeyLength);
      Print(s, key + "  " + DecodeNote(notes, p));
      p += kNoteEntryLength;
    }
    Print(s, "\r");
  } while (p <= length && s.row <= kLastListRow);
}

void DrawFooter(Screen& s, bool restart, bool next_page) {
  Locate(s, 24, 2);
  Print(s, std::string(78, '_'));
  Locate(s, 25, 2);
  Print(s, restart ? "<Home> restart notes" : std::string(20, ' '));
  Locate(s, 25, 25);
  Print(s, next_page ? "<PgDn> next page" : std::string(16, ' '));
  Locate(s, 25, 45);
  Print(s, "<E>xplanations");
  Locate(s, 25, 66);
  Print(s, "<Esc> menu");
}

}  // namespace

void ShowNotesScreen(Run& run, const std::string& notes) {
  Screen& s = run.p.screen;
  const SharedBlock& sh = run.shared;
  const int bg = sh.BackColor;
  Color(s, kHeading, bg);
  ClearScreen(s);
  if (IsProblemForm(notes)) {
    ShowProblem(run, notes);
    return;
  }
  const int32_t length = static_cast<int32_t>(notes.size());
  if (length == 0) return;
  const bool news = IsNewsForm(notes);
  int32_t p = 1;
  int32_t page_start = 1;
  for (;;) {
    Color(s, kHeading, bg);
    ClearScreen(s);
    DrawTitle(s, news);
    Color(s, kText, bg);
    ListPage(s, notes, news, p);
    Color(s, kHeading, bg);
    // After 38 entries of 11 characters p is 419: with 39 entries the length is 429 and a next
    // page is offered, with 38 it is 418 and none is.
    DrawFooter(s, page_start != 1, p < length);
    for (;;) {
      const std::string key = WaitKey(run.p);
      if (key == "E") {
        ShowExplanations(run);
        p = 1;
        page_start = 1;
        break;
      }
      if (key == sh.EscKey) return;
      if (key == sh.RestartKey && page_start != 1) {
        p = 1;
        page_start = 1;
        break;
      }
      if (key == sh.NextPageKey && p < length) {
        // p already stands at the next page's first entry. page_start just records that this is no
        // longer the first page, so that <Home> is offered.
        page_start = p;
        break;
      }
      // WaitKey answers Esc once key input has ended; should EscKey be some
      // other text, waiting on would never end.
      if (run.p.KeysEnded()) return;
    }
  }
}

}  // namespace qm
