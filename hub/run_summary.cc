#include "hub/run_summary.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

#include "history/history_entry.h"
#include "history/history_notes.h"
#include "hub/package.h"
#include "hub/quotes_view.h"
#include "line/reply_text.h"
#include "notes/progress.h"
#include "notes/retrieval_notes.h"
#include "run/fixed_field.h"
#include "run/issue_entry.h"
#include "run/issue_record.h"
#include "run/last_update.h"
#include "run/note_codes.h"
#include "run/task_result.h"

namespace hub {

namespace {

// The note form's words for a quote date the service has no prices of.
constexpr const char* kDateNotAvailable = "date not available";

// The quote lines' cells 1-9: the type letter and the issue code.
constexpr size_t kLineKeyLength = 9;

struct Note {
  std::string key;  // the issue key, 10 characters
  char code = ' ';
  std::string text;
};

// Codes that say what an issue's data hold, not that it went without them.
bool SaysOnlyOfTheData(char code) {
  switch (code) {
    case qm::kNoteNotTraded:
    case qm::kNoteNotTradedHistory:
    case qm::kNoteListedNa:
    case qm::kNoteSplit:
    case qm::kNoteIncomplete:
    case qm::kNoteNoEarlier:
    case qm::kNoteSplitsUnknown:
      return true;
    default:
      return false;
  }
}

// The notes text entry by entry, as the notes screen reads it; the problem
// form ("xx" and a message) is one note on the whole run.
std::vector<Note> NotesOf(const std::string& notes) {
  std::vector<Note> out;
  if (notes.empty()) return out;
  if (qm::IsProblemForm(notes)) {
    out.push_back({std::string(qm::kNoteKeyLength, ' '), qm::kNoteText, notes.substr(2)});
    return out;
  }
  const int32_t length = static_cast<int32_t>(notes.size());
  for (int32_t p = 1; p <= length;) {
    Note n;
    n.key = qm::FixedField(qm::NotesField(notes, p, qm::kNoteKeyLength), qm::kNoteKeyLength);
    const std::string code = qm::NotesField(notes, p + qm::kNoteKeyLength, 1);
    n.code = code.empty() ? ' ' : code[0];
    n.text = qm::DecodeNote(notes, p);
    p += qm::kNoteEntryLength;
    out.push_back(std::move(n));
  }
  return out;
}

// "" for a quote line that prices its issue, else why it does not.
std::string LineProblem(const std::string& line) {
  QuoteRow row;
  if (!ParseQuoteLine(line, row) || row.status == kQuotePriced) return "";
  const std::string& s = row.status;
  if (s.starts_with("SYMBOL NOT FOUND") || s.starts_with("INVALID SYMBOL")) return "symbol in error";
  if (s.starts_with("NO QUOTE AVAILABLE")) return "no pricing";
  // The close and note forms give the program's own note words.
  const bool formatted = row.type == 'W' || row.type == 'V' || row.type == 'X';
  return formatted ? s : "";
}

// Files the notes under the keys of the summary's issues, leaving the rest
// as notes on the run.
struct NotesByKey {
  std::map<std::string, std::vector<Note>> by_key;
  std::vector<Note> others;
};

NotesByKey FileNotes(const std::vector<Note>& notes, const std::vector<std::string>& keys) {
  NotesByKey out;
  for (const Note& n : notes) {
    if (std::find(keys.begin(), keys.end(), n.key) != keys.end()) {
      out.by_key[n.key].push_back(n);
    } else {
      out.others.push_back(n);
    }
  }
  return out;
}

std::string Trimmed(std::string_view text) {
  return std::string(qm::TrimTrailing(qm::TrimLeading(text)));
}

// Settles one issue from its notes (and, for a quote, its lines' problem).
void Settle(RunSummary& s, IssueFate fate, const std::vector<Note>& notes, bool pending,
            const std::string& line_problem, bool priced_line) {
  bool failed = !line_problem.empty();
  bool of_the_issue = failed && line_problem != kDateNotAvailable;
  if (failed) fate.reasons.push_back(line_problem);
  for (const Note& n : notes) {
    fate.reasons.push_back(n.text);
    if (!SaysOnlyOfTheData(n.code)) failed = of_the_issue = true;
  }
  // A quote line that prices the issue outweighs a note on its headlines.
  if (priced_line && line_problem.empty()) failed = of_the_issue = false;
  if (pending) {
    fate.fate = Fate::kPending;
    ++s.pending;
  } else if (failed) {
    fate.fate = Fate::kFailed;
    ++s.failed;
    if (of_the_issue) ++s.in_error;
  } else {
    fate.fate = Fate::kDone;
    ++s.done;
  }
  // The issues still to do are counted, and listed only when noted: a long
  // list stopped early would otherwise fill the screen with them.
  if (fate.fate == Fate::kFailed || !fate.reasons.empty()) s.issues.push_back(std::move(fate));
}

void RunNotesOf(RunSummary& s, const std::vector<Note>& others) {
  for (const Note& n : others) {
    const std::string key = Trimmed(n.key);
    s.run_notes.push_back(key.empty() ? n.text : key + ": " + n.text);
  }
}

RunSummary QuoteSummary(const RunLeft& left) {
  RunSummary s;
  const long count = std::strtol(left.task_record.size() > 9 ? left.task_record.c_str() + 9 : "0",
                                 nullptr, 10);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0L)), left.issue_list.size());
  s.total = static_cast<int32_t>(n);

  // The issues still to price, by type letter and code, as often as listed.
  std::map<std::string, int> pending;
  qm::QuoteContinuation rest;
  if (!left.continuation.empty() && qm::DecodeQuoteContinuation(left.continuation, rest)) {
    for (const std::string& e : rest.entries) ++pending[qm::FixedField(e, kLineKeyLength)];
  }
  std::map<std::string, std::vector<std::string>> lines;
  for (const std::string& line : QuoteFileLines(left.quotes)) {
    if (line.size() >= kLineKeyLength && line[0] != ' ')
      lines[line.substr(0, kLineKeyLength)].push_back(line);
  }
  std::vector<std::string> keys;
  for (size_t i = 0; i < n; ++i)
    keys.push_back(qm::FixedField(qm::DecodeIssueEntry(left.issue_list[i]).code, qm::kNoteKeyLength));
  const NotesByKey notes = FileNotes(NotesOf(left.notes), keys);

  for (size_t i = 0; i < n; ++i) {
    const qm::IssueEntry e = qm::DecodeIssueEntry(left.issue_list[i]);
    IssueFate fate;
    fate.name = Trimmed(e.code);
    const std::string key = qm::FixedField(left.issue_list[i], kLineKeyLength);
    bool is_pending = false;
    if (auto it = pending.find(key); it != pending.end() && it->second > 0) {
      --it->second;
      is_pending = true;
    }
    std::vector<std::string> own;
    if (auto it = lines.find(key); it != lines.end()) own = it->second;
    // A symbol TICKVAULT refused is noted under the symbol sent.
    if (const std::string sent = qm::FixedField("W" + Trimmed(e.symbol), kLineKeyLength);
        e.type == 'W' && sent != key) {
      if (auto it = lines.find(sent); it != lines.end())
        own.insert(own.end(), it->second.begin(), it->second.end());
    }
    const auto it = notes.by_key.find(keys[i]);
    const std::vector<Note> own_notes = it == notes.by_key.end() ? std::vector<Note>{} : it->second;
    std::string problem;
    for (const std::string& line : own) {
      if (problem.empty()) problem = LineProblem(line);
    }
    // An issue the run finished with no line and no note went without a word.
    if (own.empty() && own_notes.empty() && !is_pending) problem = "no line in quotes.dat";
    Settle(s, std::move(fate), own_notes, is_pending, problem, !own.empty());
  }
  RunNotesOf(s, notes.others);
  return s;
}

RunSummary HistorySummary(const RunLeft& left) {
  RunSummary s;
  s.history = true;
  const std::string& record = left.task_record;
  const size_t n = qm::HistoryEntryCount(record);
  s.total = static_cast<int32_t>(n);
  const bool saved = !left.continuation.empty() && qm::HistoryEntryCount(left.continuation) == n;

  std::vector<std::string> keys, names;
  for (size_t k = 0; k < n; ++k) {
    const qm::HistoryEntry e = qm::EntryAt(record, k);
    const size_t at = static_cast<size_t>(std::max<int>(e.record_number - 1, 0)) * qm::kIssueRecordLength;
    std::string name;
    if (e.record_number >= 1 && at + qm::kIssueRecordLength <= left.issue_file.size()) {
      const qm::IssueRecord issue =
          qm::DecodeIssueRecord(std::string_view(left.issue_file).substr(at, qm::kIssueRecordLength));
      keys.push_back(qm::IssueKeyFor(issue, e.period));
      name = Trimmed(issue.name);
    } else {
      keys.push_back(qm::MissingIssueKey(e.record_number, e.period));
      name = "record " + std::to_string(e.record_number);
    }
    names.push_back(name + " " + qm::PeriodWord(e.period));
  }
  const NotesByKey notes = FileNotes(NotesOf(left.notes), keys);
  for (size_t k = 0; k < n; ++k) {
    IssueFate fate;
    fate.name = names[k];
    const bool is_pending = saved && qm::EntryAt(left.continuation, k).state != qm::kEntryFinished;
    // Two entries of one issue and period share its notes: the first takes them.
    std::vector<Note> own;
    if (std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(k), keys[k]) ==
        keys.begin() + static_cast<std::ptrdiff_t>(k)) {
      if (auto it = notes.by_key.find(keys[k]); it != notes.by_key.end()) own = it->second;
    }
    Settle(s, std::move(fate), own, is_pending, "", false);
  }
  RunNotesOf(s, notes.others);
  return s;
}

}  // namespace

bool HasSummary(const std::string& task_record) {
  const std::string letter = task_record.substr(0, 1);
  return IsQuoteLetter(letter) || IsHistoryLetter(letter);
}

RunSummary SummarizeRun(const RunLeft& left) {
  if (IsHistoryLetter(left.task_record.substr(0, 1))) return HistorySummary(left);
  return QuoteSummary(left);
}

void PrintSummary(std::ostream& out, const RunSummary& s) {
  out << "summary      " << (s.history ? "fetched " : "priced ") << s.done << " of " << s.total
      << (s.history ? " histories" : " issues");
  if (s.pending > 0) out << "; " << s.pending << " still to do";
  out << "\n";
  for (const IssueFate& f : s.issues) {
    const char* what = f.fate == Fate::kFailed    ? (s.history ? "not fetched  " : "not priced   ")
                       : f.fate == Fate::kPending ? "still to do  "
                                                  : "noted        ";
    out << what << f.name;
    for (size_t i = 0; i < f.reasons.size(); ++i) out << (i == 0 ? ": " : "; ") << f.reasons[i];
    out << "\n";
  }
  for (const std::string& note : s.run_notes) out << "noted        the run: " << note << "\n";
}

}  // namespace hub
