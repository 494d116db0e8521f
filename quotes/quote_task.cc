#include "quotes/quote_task.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "line/wait.h"
#include "notes/retrieval_log.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "platform/parse_value.h"
#include "quotes/averages.h"
#include "quotes/continuation.h"
#include "quotes/current_quotes.h"
#include "quotes/daily_closes.h"
#include "quotes/futures_quotes.h"
#include "quotes/headlines.h"
#include "quotes/issue_batches.h"
#include "quotes/quote_state.h"
#include "quotes/quotes_file.h"
#include "line/reply_text.h"
#include "quotes/request_exchange.h"
#include "run/last_update.h"

namespace qm {

namespace {

// The issue count of the task record. Read in 32 bits, not as the 16-bit
// count the record's other numbers are: a list of more than 32767 issues cut
// to that many would end its task "complete" with the rest never priced.
int32_t IssueCountOf(const std::string& task_record) {
  const double count = std::nearbyint(ParseNumber(MidFrom(task_record, 10)));
  return static_cast<int32_t>(std::clamp(count, -2147483648.0, 2147483647.0));
}

void StartTask(Run& run, QuoteTask& task) {
  const std::string& record = run.shared.TaskRecord;
  task.handler = CommRetryHandler(run);
  task.letter = record.substr(0, 1);
  task.quote_date = std::string(Mid(record, 2, 8));
  task.issue_count = IssueCountOf(record);
  task.quote_day = DateToDay(task.quote_date);
  task.quote_date_digits = NumberText(DateToNumber(task.quote_date)).substr(1);
  task.i = 1;
}

// Opens quotes.dat on channel 1: appended to by a continuation task, else
// created empty. A file that cannot be opened stops the task before any
// request, as nothing priced could be kept.
void OpenQuotesFile(Run& run, QuoteTask& task) {
  const FileMode mode = IsContinuation(task) ? FileMode::kAppend : FileMode::kOutput;
  int16_t code = 0;
  if (!RunTaskStep(run, task, code, [&] {
        OpenFile(run.p, kChannelFile, kQuotesFile, mode);
        task.quotes_length = FileLength(run.p, kChannelFile);
      })) {
    task.file_error = code;
  }
}

void CloseQuotesFile(Run& run, QuoteTask& task) {
  RunStep(run.p.errors, task.handler, [&] { CloseFile(run.p, kChannelFile); });
}

// Opens quotes.dat and writes the first continuation record, before any
// line, so that a stop at any later moment leaves a record that describes
// what quotes.dat holds. A new task writes it before it empties quotes.dat:
// the record of the whole list, whose notes cut the file back to nothing,
// in place of an earlier task's record, which would now resume into the new
// file. A continuation task first reconciles its record with what quotes.dat
// holds and cuts it back to what the notes account for (the lines a stop
// left after them). A record or notes that cannot be written stop the task
// before it asks anything: whatever it priced could not be resumed.
void BeginTask(Run& run, QuoteTask& task) {
  const bool resumed = IsContinuation(task);
  if (resumed) {
    OpenQuotesFile(run, task);
    if (task.file_error == 0) {
      TakeOverResumeNotes(run, task);
      if (task.file_error == 0 && task.notes_record == 0) task.file_error = task.commit_error;
    }
  } else {
    if (!WriteStartRecord(run, task)) {
      DeleteContinuation(run, task);
      task.file_error = task.commit_error;
    }
    // Created even so, as the task's letter asks, once no record of an
    // older task can resume into it.
    OpenQuotesFile(run, task);
  }
  if (task.file_error != 0) task.run_status = kRunFileFailed;
}

bool AnyPending(const QuoteTask& task) {
  return std::find(task.issues.begin(), task.issues.end(), IssueState::kPending) !=
         task.issues.end();
}

bool NeedsCurrentQuotes(const Run& run, const QuoteTask& task) {
  for (int32_t p = 1; p <= task.issue_count; ++p) {
    const char type = TypeLetterOf(run, p);
    if (type != 'X' && type != 'W' && type != 'V') return true;
  }
  return false;
}

// The futures and averages passes of a type V or X batch. The batch is dealt
// with as a whole: when it completes, the position passes all of it; when it
// fails, a type X batch is priced again from its start (its entries are asked
// in database order, not list order, so no position inside it says what is
// done), and what it stored is dropped so that nothing is written twice.
void PriceFuturesBatch(Run& run, QuoteTask& task) {
  const size_t stored_before = task.collected_lines.size();
  PriceFutures(run, task);
  PriceAverages(run, task);
  if (task.run_status >= 0) {
    task.i = task.batch_start + task.batch_size;
  } else if (task.batch_type == 'X') {
    task.i = task.batch_start;
    task.collected_lines.resize(stored_before);
  }
}

// The list position at or after p of the first issue still pending.
int32_t NextPending(const QuoteTask& task, int32_t p) {
  while (p <= task.issue_count && static_cast<size_t>(p) <= task.issues.size() &&
         task.issues[static_cast<size_t>(p - 1)] != IssueState::kPending)
    ++p;
  return p;
}

// Prices batch after batch, recording the progress in the continuation's
// notes about once a second, so that a stop (a kill, a signal, a crash)
// leaves notes of what is done: without them the resume would write again
// the issues priced since the record. The issues that a resume's notes name
// as dealt with are passed by.
void PriceBatches(Run& run, QuoteTask& task) {
  for (;;) {
    task.i = NextPending(task, task.i);
    if (task.i > task.issue_count || task.run_status != kRunGoOn) break;
    BuildBatch(run, task);
    switch (task.batch_type) {
      case 'W': PriceDailyCloses(run, task); break;
      case 'V':
      case 'X': PriceFuturesBatch(run, task); break;
      case 'S':
      case 'M':
      case 'B':
      case 'O':
      case 'T': PriceQuoteBatch(run, task); break;
      default:
        // No database serves the letter: the entry is passed over.
        for (; task.i < task.batch_start + task.batch_size; ++task.i)
          PassOver(run, task, task.i, kNoteRequestProblem);
        break;
    }
    RecordProgress(run, task, false);
    // Nobody watches the screen of a headless run; one line a batch says it
    // is moving.
    TellUser(run.p, Notice::kProgress,
             "qmlink: priced " + std::to_string(std::min(task.i - 1, task.issue_count)) + " of " +
                 std::to_string(task.issue_count));
  }
}

}  // namespace

TaskResult RunQuoteTask(Run& run) {
  SharedBlock& sh = run.shared;
  TaskResult result;
  // The letter and the quote date go back, marked as priced.
  result.hand_back = sh.TaskRecord.substr(0, 1 + kQuoteDateLength) + std::string(kUpdatedMark);
  QuoteTask task;
  StartTask(run, task);

  const bool too_long = task.issue_count > static_cast<int32_t>(sh.IssueList.size());
  if (too_long) {
    OpenQuotesFile(run, task);
    task.run_status = kRunListTooLong;
  } else {
    task.issues.assign(static_cast<size_t>(std::max(task.issue_count, 0)), IssueState::kPending);
    const bool needs_current_quotes = NeedsCurrentQuotes(run, task);
    BeginTask(run, task);
    // A continuation asks for the date line too when quotes.dat has none
    // (its first run stopped before it, or the file is gone): the menu
    // program reads the file's first line as the date.
    if (task.run_status == kRunGoOn && (!IsContinuation(task) || task.quotes_length == 0))
      RequestDateLine(run, task);
    if (task.run_status >= 0 && needs_current_quotes) EnterCurrentQuotes(run, task);
    if (task.run_status >= 0) PriceBatches(run, task);
    if (task.first_x_position > -1) WriteIndexLines(run, task);
  }

  // Everything priced is written and recorded (and quotes.dat synced)
  // before the headlines: a stop in the headline pass resumes to them alone,
  // and a complete task may delete its record only once its lines are safe.
  // Lines that cannot be written leave their issues pending.
  if (!too_long) {
    FlushQuotesLines(run, task);
    RecordProgress(run, task, true);
  }
  const bool pending = !too_long && AnyPending(task);

  task.handler = CommFailFlagHandler();
  CloseQuotesFile(run, task);
  const int16_t headlines_owed = task.news_list != " " ? FetchHeadlines(run, task) : 0;
  if (!too_long && (pending || headlines_owed != 0)) HandOverContinuation(run, task);

  if (too_long) {
    result.notes = std::string(kProblemMark) + RunStatusMessage(task.run_status);
  } else if (pending || headlines_owed != 0) {
    // Stopped early: what is owed waits in the continuation; what was passed
    // over is named now as well as when the list completes.
    if (task.run_status >= 0) task.run_status = headlines_owed;
    result.notes = StopNotes(run, task);
  }
  if (!pending && headlines_owed == 0) {
    if (!too_long) result.notes = task.notes;
    sh.UpdateFlag = -1;
    DeleteContinuation(run, task);
    if (sh.AutoRunCount > 0) AppendCompletionLine(run, task.handler);
  }
  result.line_lost = task.run_status == kRunCarrierLost || task.carrier_lost;
  return result;
}

}  // namespace qm
