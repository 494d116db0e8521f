#include "quotes/quote_state.h"

#include <algorithm>

#include "line/wait.h"
#include "notes/note_texts.h"
#include "notes/retrieval_notes.h"
#include "run/fixed_field.h"
#include "run/last_update.h"

namespace qm {

namespace {

// Entry p (from 1) of the shared list as it stands; empty outside the list.
std::string_view BytesAt(const Run& run, int32_t p) {
  const std::vector<std::string>& list = run.shared.IssueList;
  if (p < 1 || static_cast<size_t>(p) > list.size()) return {};
  return list[static_cast<size_t>(p - 1)];
}

// Bytes from..from+length of entry p, blank-padded where the entry is short.
// Read in place: the batches ask for these fields of every issue several
// times, and a decoded entry's strings would cost more than the reading.
std::string FieldAt(const Run& run, int32_t p, size_t from, size_t length) {
  const std::string_view bytes = BytesAt(run, p);
  std::string field(bytes.substr(std::min(from, bytes.size()), length));
  field.resize(length, ' ');
  return field;
}

}  // namespace

bool IsContinuation(const QuoteTask& task) {
  return task.letter.size() == 1 && task.letter[0] == kQuoteContinuationLetter;
}

bool ContinuationWritten(const QuoteTask& task) { return task.record_written; }

bool ContinuationKept(const QuoteTask& task) {
  return IsContinuation(task) || ContinuationWritten(task);
}

void MarkWritten(QuoteTask& task, int32_t p) {
  if (p < 1 || static_cast<size_t>(p) > task.issues.size()) return;
  IssueState& state = task.issues[static_cast<size_t>(p - 1)];
  if (state == IssueState::kPending) task.dealt_since.push_back(p);
  state = IssueState::kWritten;
}

void PassOver(const Run& run, QuoteTask& task, int32_t p, char code) {
  if (p < 1 || static_cast<size_t>(p) > task.issues.size()) return;
  IssueState& state = task.issues[static_cast<size_t>(p - 1)];
  if (state != IssueState::kPending) return;
  state = IssueState::kPassedOver;
  task.dealt_since.push_back(p);
  NoteIssue(run, task, p, code);
}

void NoteIssue(const Run& run, QuoteTask& task, int32_t p, char code) {
  task.notes += IssueNote(run.p, FieldAt(run, p, 1, kIssueCodeLength), code);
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
  // The fixed width lets notes follow one another without a separator: GE, eight blanks and the
  // code make 11 characters.
  return FixedField(key, static_cast<size_t>(kNoteKeyLength)) + code;
}

char TypeLetterOf(const Run& run, int32_t p) {
  const std::string_view bytes = BytesAt(run, p);
  return bytes.empty() ? ' ' : bytes[0];
}

std::string CodeFieldOf(const Run& run, int32_t p) {
  return FieldAt(run, p, 0, kCodeFieldLength);
}

std::string SymbolFieldOf(const Run& run, int32_t p) {
  return FieldAt(run, p, kCodeFieldLength, kSymbolFieldLength);
}

}  // namespace qm
