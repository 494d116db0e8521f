#include "notes/retrieval_log.h"

#include <cstdint>
#include <functional>

#include "notes/retrieval_notes.h"
#include "platform/files.h"

namespace qm {

namespace {

constexpr int kSecondKeyColumn = 43;
constexpr int kTimeColumn = 40;

// Appends to the log one step at a time. Each step is a single write, so a
// handler that repeats a failed step repeats only that write. Once a step has
// been skipped the rest are too: a full disk would otherwise fail every write
// and could push the failure count past the point where the run is stopped.
class LogAppender {
 public:
  LogAppender(Run& run, const Handler& handler) : run_(run), handler_(handler) {
    opened_ = Step([&] { OpenFile(run_.p, kChannelFile, kRetrievalLogPath, FileMode::kAppend); });
  }
  // Closes the log, also after a failed write, so that channel 1 is free for
  // the next file.
  void Close() {
    if (opened_) RunStep(run_.p.errors, handler_, [&] { CloseFile(run_.p, kChannelFile); });
    opened_ = false;
  }
  bool ok() const { return !failed_; }

  void Text(const std::string& text) {
    Step([&] { WriteText(run_.p, kChannelFile, text, false); });
  }
  void EndLine() {
    Step([&] { WriteText(run_.p, kChannelFile, "", true); });
  }
  void Column(int col) {
    Step([&] { AdvanceToColumn(run_.p, kChannelFile, col); });
  }

 private:
  bool Step(const std::function<void()>& step) {
    if (failed_) return false;
    if (!RunStep(run_.p.errors, handler_, step)) failed_ = true;
    return !failed_;
  }

  Run& run_;
  const Handler& handler_;
  bool opened_ = false;
  bool failed_ = false;
};

}  // namespace

void AppendNotesBlock(Run& run, const std::string& notes) {
  const Handler handler = MainErrorHandler(run);
  LogAppender log(run, handler);
  log.Text("Retrieval notes....");
  log.EndLine();
  if (IsProblemForm(notes)) {
    // Read as entries, the message would turn into a key and a code; it is
    // logged whole, as a note on the retrieval as a whole.
    log.Text(std::string(kNoteKeyLength, ' ') + " " + notes.substr(2));
    log.EndLine();
    log.Close();
    return;
  }
  const int32_t length = static_cast<int32_t>(notes.size());
  int32_t p = 1;
  do {
    std::string key = NotesField(notes, p, kNoteKeyLength);
    log.Text(key + " " + DecodeNote(notes, p));
    p += kNoteEntryLength;
    if (p < length) {
      log.Column(kSecondKeyColumn);
      key = NotesField(notes, p, kNoteKeyLength);
      log.Text(key + "  " + DecodeNote(notes, p));
      p += kNoteEntryLength;
    }
    log.EndLine();
  } while (p <= length && log.ok());
  log.Close();
}

void AppendCompletionLine(Run& run, const Handler& handler) {
  LogAppender log(run, handler);
  log.Text("Retrieval complete.");
  log.Column(kTimeColumn);
  log.Text(run.p.TimeText() + "  " + run.p.DateText());
  log.EndLine();
  log.Close();
}

void AppendRunLine(Run& run, const std::string& title, const std::string& detail) {
  const Handler handler = MainErrorHandler(run);
  LogAppender log(run, handler);
  log.Text(title);
  log.Column(kTimeColumn);
  log.Text(run.p.TimeText() + "  " + run.p.DateText());
  log.EndLine();
  log.Text("  " + detail);
  log.EndLine();
  log.Close();
}

}  // namespace qm
