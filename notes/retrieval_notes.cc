#include "notes/retrieval_notes.h"

#include <algorithm>
#include <string_view>

#include "notes/notes_screen.h"
#include "notes/retrieval_log.h"
#include "run/note_codes.h"
#include "run/task_result.h"

namespace qm {

namespace {

struct NoteCode {
  char code;
  const char* text;
};

// The codes without a tail. "k" (current quotes) and "N" (history) are two
// tasks' words for the same thing.
constexpr NoteCode kNoteCodes[] = {
    {kNoteDiskFull, "disk full"},
    {kNoteMediaError, "disk media error"},
    {kNoteWriteProtected, "disk write-protected"},
    {kNoteNoTickvault, "//Tickvault not available"},
    {kNoteListedNa, "data listed as NA"},
    {kNoteNotTraded, "not traded"},
    {kNoteNotTradedHistory, "not traded"},
    {kNoteNoAverages, "//QMA not available"},
    {kNoteNoQuoteHistory, "//PV not available"},
    {kNoteNoFutures, "//FUTURES not available"},
    {kNoteEsc, "<Esc> pressed"},
    {kNoteCommunications, "communications problem"},
    {kNoteSymbolInError, "symbol in error"},
    {kNoteNoPricing, "no pricing"},
    {kNoteBadFile, "data file missing or bad"},
    {kNoteRequestProblem, "request problem"},
    {kNoteIncomplete, "incomplete history"},
    {kNoteCarrierLost, "carrier lost"},
    {kNoteNoEarlier, "earlier dates unavailable"},
    {kNoteBasisUnknown, "split basis unknown"},
    {kNoteSplitsUnknown, "some splits unknown"},
    {kNoteFileShared, "data file shared"},
    {kNoteImplausible, "implausible data"},
};

constexpr char kUnknownNote[] = "unknown problem";

// The 1-based position of the first c at or after from, 0 when there is none.
int32_t FindFrom(const std::string& notes, char c, int32_t from) {
  // A from below 1 would wrap to a huge size_t, so it searches from the beginning.
  const size_t start = from < 1 ? 0 : static_cast<size_t>(from - 1);
  if (start >= notes.size()) return 0;
  const size_t at = notes.find(c, start);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

}  // namespace

bool IsProblemForm(const std::string& notes) { return notes.starts_with(kProblemMark); }

// The problem form has to be ruled out, since its "xx" also starts with "x". A lone "x" counts as
// news.
bool IsNewsForm(const std::string& notes) { return notes.starts_with("x") && !IsProblemForm(notes); }

std::string NotesField(const std::string& notes, int32_t position, int32_t length) {
  const int64_t size = static_cast<int64_t>(notes.size());
  // Positions before 1 still use up length: position -1 with length 3 covers -1, 0 and 1 and gives
  // one character. The 64-bit sum cannot overflow, and the test of first against end keeps substr
  // from throwing on a start past the text.
  const int64_t first = std::max<int64_t>(position, 1);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(position) + length, size + 1);
  if (first >= end) return "";
  return notes.substr(static_cast<size_t>(first - 1), static_cast<size_t>(end - first));
}

std::string DecodeNote(const std::string& notes, int32_t& position) {
  const int32_t tail = position + kNoteEntryLength;
  const std::string code = NotesField(notes, position + kNoteKeyLength, 1);
  if (code.empty()) return kUnknownNote;
  switch (code[0]) {
    case kNoteText: {
      const int32_t cr = FindFrom(notes, '\r', tail);
      const int32_t end = cr > 0 ? cr : static_cast<int32_t>(notes.size()) + 1;
      std::string text = NotesField(notes, tail, end - tail);
      // Free text carries no length: its CR ends it, and the next entry
      // begins after that CR. (Found by the next "x" instead, the next entry
      // would begin inside a text that holds an "x", such as a file's path,
      // and any entry of another code after it would be lost.)
      position = cr > 0 ? cr + 1 - kNoteEntryLength : static_cast<int32_t>(notes.size()) + 1;
      return text;
    }
    case kNoteSplit: {
      std::string split = NotesField(notes, tail, kSplitTailLength);
      split.erase(0, std::min(split.find_first_not_of(' '), split.size()));
      position += kSplitTailLength;
      return "split " + split;
    }
    case kNoteOtherError: {
      std::string number = NotesField(notes, tail, kNumberTailLength);
      position += kNumberTailLength;
      return std::string(kUnknownNote) + " " + number;
    }
    default:
      for (const NoteCode& c : kNoteCodes)
        if (c.code == code[0]) return c.text;
      return kUnknownNote;
  }
}

void ShowRetrievalNotes(Run& run, const std::string& notes) {
  // Tested before the choice of report, so empty notes neither log a bare title nor wait for a
  // key.
  if (notes.empty()) return;
  // A negative count also means an automated run.
  if (run.shared.AutoRunCount != 0) {
    AppendNotesBlock(run, notes);
    return;
  }
  ShowNotesScreen(run, notes);
}

}  // namespace qm
