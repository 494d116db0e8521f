/*
 * Builds the pieces of the notes text: fixed-width issue keys, and codes chosen from error
 * numbers. NoteProblem joins them onto task.notes under whatever task.issue_key holds, so that key
 * must already be the right issue's; the functions that choose codes append nothing.
 */
#include "history/history_notes.h"

#include <cstdio>

#include "line/reply_text.h"
#include "platform/errors.h"
#include "run/fixed_field.h"

namespace qm {

std::string IssueKeyFor(const IssueRecord& issue, char period) {
  // Trimmed first, since blanks kept from the name would stand before the "_".
  return FixedField(std::string(TrimTrailing(issue.name)) + "_" + period + issue.type,
                    kIssueKeyLength);
}

std::string MissingIssueKey(int16_t record_number, char period) {
  return FixedField("#" + std::to_string(record_number) + "_" + period, kIssueKeyLength);
}

void NoteProblem(HistoryTask& task, char code, std::string_view tail) {
  const std::string note = task.issue_key + code + std::string(tail);
  const bool once_only = code == kNoteListedNa || code == kNoteNoQuoteHistory || code == kNoteNotTraded ||
                         code == kNoteNotTradedHistory || code == kNoteImplausible || code == kNoteSplitsUnknown;
  // The search covers key, code and tail together, so a once-only code with a different tail is
  // still added.
  if (!once_only || task.notes.find(note) == std::string::npos) task.notes += note;
  if (code == kNoteSymbolInError || code == kNoteNoPricing) task.entry.state = kEntryFinished;
}

char NoteForErrorValue(int16_t error_value) {
  switch (error_value) {
    case -3: return kNoteEsc;
    case -6: return kNoteCarrierLost;
    case kTechnicalDifficulty: return kNoteTechnicalEnd;
    default: return kNoteCommunications;
  }
}

std::string NoteForFailure(int16_t code) {
  switch (code) {
    case kErrDiskFull: return std::string(1, kNoteDiskFull);
    case kErrWriteProtected: return std::string(1, kNoteWriteProtected);
    case kErrMedia: return std::string(1, kNoteMediaError);
    case kErrDeviceIO: return std::string(1, kNoteCommunications);
    default: {
      char tail[8];
      // The width is a minimum: 5 gives two blanks and "5", while -32768 takes six characters and
      // still fits with its terminator.
      std::snprintf(tail, sizeof tail, "%3d", static_cast<int>(code));
      return std::string(1, kNoteOtherError) + tail;
    }
  }
}

}  // namespace qm
