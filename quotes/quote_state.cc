#include "quotes/quote_state.h"

#include "line/wait.h"
#include "notes/note_texts.h"
#include "notes/retrieval_notes.h"
#include "run/fixed_field.h"
#include "run/last_update.h"

namespace qm {

namespace {

// Entry p (from 1) of the shared list, decoded; all blanks outside the list.
IssueEntry EntryAt(const Run& run, int32_t p) {
  const std::vector<std::string>& list = run.shared.IssueList;
  if (p < 1 || static_cast<size_t>(p) > list.size()) return DecodeIssueEntry("");
  return DecodeIssueEntry(list[static_cast<size_t>(p - 1)]);
}

}  // namespace

bool IsContinuation(const QuoteTask& task) {
  return task.letter.size() == 1 && task.letter[0] == kQuoteContinuationLetter;
}

bool ContinuationWritten(const QuoteTask& task) { return !task.committed_record.empty(); }

bool ContinuationKept(const QuoteTask& task) {
  return IsContinuation(task) || ContinuationWritten(task);
}

void MarkWritten(QuoteTask& task, int32_t p) {
  if (p >= 1 && static_cast<size_t>(p) <= task.issues.size())
    task.issues[static_cast<size_t>(p - 1)] = IssueState::kWritten;
}

void PassOver(const Run& run, QuoteTask& task, int32_t p, char code) {
  if (p < 1 || static_cast<size_t>(p) > task.issues.size()) return;
  IssueState& state = task.issues[static_cast<size_t>(p - 1)];
  if (state != IssueState::kPending) return;
  state = IssueState::kPassedOver;
  NoteIssue(run, task, p, code);
}

void NoteIssue(const Run& run, QuoteTask& task, int32_t p, char code) {
  task.notes += IssueNote(run.p, EntryAt(run, p).code, code);
}

std::string IssueNote(Platform& p, std::string_view key, char code) {
  return code == kNoteEsc ? StopNote(p, key) : NoteEntry(key, code);
}

char NoteForWait(int16_t wait_status) {
  if (wait_status == kReplyEsc) return kNoteEsc;
  if (wait_status == kReplyCarrierLost) return kNoteCarrierLost;
  return kNoteCommunications;
}

std::string NoteEntry(std::string_view key, char code) {
  return FixedField(key, static_cast<size_t>(kNoteKeyLength)) + code;
}

char TypeLetterOf(const Run& run, int32_t p) { return EntryAt(run, p).type; }

std::string CodeFieldOf(const Run& run, int32_t p) { return CodeField(EntryAt(run, p)); }

std::string SymbolFieldOf(const Run& run, int32_t p) { return EntryAt(run, p).symbol; }

}  // namespace qm
