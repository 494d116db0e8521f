// The quote task's working values in one record that its passes share: the
// task's parameters, the batch at hand, the latest reply and the run status.
// RunQuoteTask (quote_task.h) fills it at start and hands it to the passes
// (current quotes, futures, averages, daily closes, headlines), which read and
// change it; it lives for one call of the task.
#ifndef QM_QUOTES_QUOTE_STATE_H_
#define QM_QUOTES_QUOTE_STATE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/issue_entry.h"
#include "run/note_codes.h"
#include "run/run.h"
#include "platform/errors.h"

namespace qm {

// Run status: 0 lets the task go on; a negative value stops its passes and
// later chooses the message handed back (RunStatusMessage, request_exchange.h).
inline constexpr int16_t kRunGoOn = 0;
inline constexpr int16_t kRunTimedOut = -1;
inline constexpr int16_t kRunLineLimit = -2;
inline constexpr int16_t kRunEsc = -3;
inline constexpr int16_t kRunCarrierLost = -6;
inline constexpr int16_t kRunNoQuotes = -10;    // "//RQT" answered without "ENTER"
inline constexpr int16_t kRunNoFutures = -11;   // "//FUTURES" answered without "ENTER"
inline constexpr int16_t kRunNoAverages = -12;  // "//QMA" answered without "ENTER"
// "//TICKVAULT" answered without "FOR DETAILS": the database cannot be
// entered, so its issues wait for a later run like those of the others.
inline constexpr int16_t kRunNoTickvault = -13;
inline constexpr int16_t kRunListTooLong = -15;
// quotes.dat could not be opened or a line of it written, or the notes that
// keep a resume from writing lines twice could not be (QuoteTask::file_error
// holds the platform's code): pricing on would only lose more lines.
inline constexpr int16_t kRunFileFailed = -20;

// The database the service is in, as far as the task knows: a batch enters
// the one it needs whenever the service is in another.
enum class Database : int8_t {
  kNone = 0,       // at the query prompt, or not known: every batch enters its own
  kQuotes = 1,     // "//RQT"
  kFutures = 2,    // "//FUTURES"
  kAverages = 3,   // "//QMA"
  kTickvault = 4,  // "//TICKVAULT", from the moment it is asked for
  kNews = 5,       // "//QMNEWS"
};

// What became of one issue of the list.
enum class IssueState : int8_t {
  kPending = 0,     // not yet dealt with: a continuation lists it
  kWritten = 1,     // its lines are in quotes.dat
  kPassedOver = 2,  // no database gave it a line; an entry note says why
  // Dealt with by an earlier run of the list, as the notes of the record the
  // task was started from say: not asked again, its headlines (when it has
  // any) among the earlier runs'.
  kEarlier = 3,
};

// What a resume takes over with one continuation record (continuation.h):
// the base of its notes, or the base with its progress entries reconciled.
struct ResumeState {
  uint64_t record_hash = 0;   // RecordHash of the record; 0 for no record
  int64_t quotes_length = 0;  // bytes of quotes.dat that the notes account for
  std::string date_line;      // DateLine of the run that asked for it
  std::string notes;          // entry notes of the issues passed over so far
  std::string news_list;      // NewsList so far
  // Encoded entries of the issues written so far that want headlines.
  std::vector<std::string> news_entries;
  bool operator==(const ResumeState&) const = default;
};

struct QuoteTask {
  // The handler armed at the moment: CommRetryHandler while quotes are priced,
  // CommFailFlagHandler from the headlines on.
  Handler handler;

  std::string letter;             // the task letter; "X" continues a stopped task
  std::string quote_date;         // QuoteDate, mm/dd/yy
  int32_t issue_count = 0;        // IssueCount
  int16_t quote_day = 0;          // QuoteDay, DateToDay(QuoteDate)
  std::string quote_date_digits;  // QuoteDateDigits, DateToNumber(QuoteDate) as digits

  int16_t run_status = kRunGoOn;  // RunStatus
  int32_t i = 1;                  // the list position: the first issue not yet dealt with

  // The batch at hand (BuildBatch).
  std::string batch_text;  // BatchText
  char batch_type = ' ';   // BatchType
  int32_t batch_start = 1;
  int32_t batch_size = 0;
  std::string pending_list;   // PendingList: futures-database entries, first character a mark
  std::string averages_list;  // AveragesList: averages-database entries, first character a mark
  int16_t futures_flag = 0;   // -1 for a type V batch, 0 for type X

  // The latest reply and how its wait ended (WaitStatus).
  int16_t wait_status = 0;
  std::string reply;

  std::string date_line;  // DateLine
  std::string news_list = " ";  // NewsList: a blank, then 14-character entries
  Database database = Database::kNone;
  int32_t first_x_position = -1;  // FirstXPosition
  // CollectedLines: the type X results in the order they were stored, waiting
  // for the type X output pass.
  std::vector<std::string> collected_lines;
  double decimal_divisor = 1;  // DecimalDivisor of the latest futures reply

  // A current-quotes batch whose reply held no line of its first issue is
  // asked again a bounded number of times (current_quotes.h).
  int32_t unmatched_at = 0;
  int16_t unmatched_repeats = 0;

  // Failures beyond the run status.
  int16_t file_error = 0;     // platform code of the first quotes.dat failure
  // The detail of the failed file step (RunTaskStep): the path and the
  // system's reason, for the note that names the file.
  std::string file_detail;
  bool carrier_lost = false;  // some wait of the task saw "NO CARRIER"

  // What became of each issue (index p - 1), and the entry notes of those
  // passed over: a 10-character key (the issue code) and a note code each.
  std::vector<IssueState> issues;
  std::string notes;
  // Why a type X symbol got no stored line, for the output pass's note.
  std::map<std::string, char> index_notes;
  // Bytes of quotes.dat that hold whole lines; a failed write is cut back
  // to it.
  int64_t quotes_length = 0;
  // Lines taken for quotes.dat and not yet written (quotes_file.h), and the
  // issues they deal with, each beside the state it had before, so that a
  // write that fails can give them back to the continuation.
  std::string unwritten_lines;
  std::vector<std::pair<int32_t, IssueState>> unwritten_issues;
  double lines_written_at = -1;  // Clock() of the last write of them; -1 for none yet
  // Issues of earlier runs of the same list whose quotes are written and
  // whose headlines are still wanted (encoded entries, list order), asked
  // again by the headline pass because headline.dat is made anew.
  std::vector<std::string> earlier_news;
  int16_t commit_error = 0;  // platform code of the last record or notes that failed
  // The continuation (continuation.h): whether this task wrote a record (or
  // made the one it was started from its own), the hash of the record that
  // lastquot.dat's base goes with (0 when it goes with none), where the next
  // progress entry goes, and what the entries so far hold.
  bool record_written = false;
  uint64_t notes_record = 0;
  int64_t notes_length = 0;
  double progress_at = -1;           // Clock() of the last entry; -1 for none yet
  std::vector<int32_t> dealt_since;  // positions dealt with since the last entry
  size_t notes_recorded = 0;         // bytes of notes the entries hold
  size_t news_recorded = 0;          // bytes of news_list the entries hold
  int64_t quotes_recorded = 0;       // quotes_length the entries hold
};

// Whether the task continues a stopped one (letter "X"): it was started from
// a continuation record and appends to quotes.dat.
bool IsContinuation(const QuoteTask& task);
// Whether one of this task's continuation records was written.
bool ContinuationWritten(const QuoteTask& task);
// Whether a continuation record (the one the task was started from, or one
// of its own) describes what quotes.dat holds.
bool ContinuationKept(const QuoteTask& task);

// Entry p (from 1) is dealt with: its lines are written, or it is passed
// over with the note code for the reason (under its issue code).
void MarkWritten(QuoteTask& task, int32_t p);
void PassOver(const Run& run, QuoteTask& task, int32_t p, char code);
// Adds an entry note for entry p (under its issue code) whatever its state.
void NoteIssue(const Run& run, QuoteTask& task, int32_t p, char code);
// The entry note under key for code; for "E" while a stop signal is ending
// the run, the note that names the signal (notes/note_texts.h).
std::string IssueNote(Platform& p, std::string_view key, char code);
// The note code for a request that ended with wait status (a kReply code):
// Esc, carrier lost, else a communications problem.
char NoteForWait(int16_t wait_status);
// An entry note: key (cut or blank-padded to 10) and code.
std::string NoteEntry(std::string_view key, char code);

// Runs step under task.handler as RunStep does, with code taking the code of
// each failure the handler is given: the task's file routines say which
// failure stopped them. A step that fails leaves its detail in
// task.file_detail until a failure has become task.file_error: the detail
// is then that failure's.
template <class Step>
bool RunTaskStep(Run& run, QuoteTask& task, int16_t& code, Step&& step) {
  const bool done = RunStepNoting(run.p.errors, task.handler, code, std::forward<Step>(step));
  if (!done && task.file_error == 0) task.file_detail = run.p.errors.last_failure.detail;
  return done;
}

// The fields of entry p (from 1) of the shared IssueList, blank-padded where
// the entry is short; all blanks for a p outside the list.
char TypeLetterOf(const Run& run, int32_t p);
std::string CodeFieldOf(const Run& run, int32_t p);    // bytes 1-10
std::string SymbolFieldOf(const Run& run, int32_t p);  // bytes 11-20

}  // namespace qm

#endif  // QM_QUOTES_QUOTE_STATE_H_
