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

int32_t IssueCountOf(const std::string& task_record) {
  const double count = std::nearbyint(ParseNumber(MidFrom(task_record, 10)));
  return static_cast<int32_t>(std::clamp(count, -32768.0, 32767.0));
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
  task.quotes_created = task.letter != "X";
  const FileMode mode = task.quotes_created ? FileMode::kOutput : FileMode::kAppend;
  int16_t code = 0;
  const Handler noting = [&](int16_t failure, int16_t repeats) {
    code = failure;
    return task.handler(failure, repeats);
  };
  if (!RunStep(run.p.errors, noting, [&] { OpenFile(run.p, kChannelFile, kQuotesFile, mode); }))
    task.file_error = code;
}

void CloseQuotesFile(Run& run, QuoteTask& task) {
  RunStep(run.p.errors, task.handler, [&] { CloseFile(run.p, kChannelFile); });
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

void PriceBatches(Run& run, QuoteTask& task) {
  while (task.i <= task.issue_count && task.run_status == kRunGoOn) {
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
        task.i = task.batch_start + task.batch_size;
        break;
    }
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
  OpenQuotesFile(run, task);

  if (task.issue_count > static_cast<int32_t>(sh.IssueList.size())) {
    task.run_status = kRunListTooLong;
  } else {
    const bool needs_current_quotes = NeedsCurrentQuotes(run, task);
    task.run_status = task.file_error != 0 ? kRunFileFailed : kRunGoOn;
    if (task.run_status == kRunGoOn && task.quotes_created) RequestDateLine(run, task);
    if (task.run_status >= 0 && needs_current_quotes) EnterCurrentQuotes(run, task);
    if (task.run_status >= 0) PriceBatches(run, task);
    if (task.first_x_position > -1) WriteIndexLines(run, task);
  }

  bool continuation_saved = false;
  const int32_t resume_at = std::min(task.i, task.lost_from);
  if (task.run_status == kRunListTooLong) {
    result.notes = HandBackMessage(run, task);
  } else if (resume_at <= task.issue_count) {
    result.notes = HandBackMessage(run, task);
    CloseQuotesFile(run, task);
    SaveContinuation(run, task, resume_at);
    continuation_saved = true;
  }

  task.handler = CommFailFlagHandler(run);
  CloseQuotesFile(run, task);
  if (task.news_list != " ") FetchHeadlines(run, task);

  if (!continuation_saved) {
    sh.UpdateFlag = -1;
    DeleteContinuation(run, task);
    if (sh.AutoRunCount > 0) AppendCompletionLine(run, task.handler);
  }
  result.line_lost = task.run_status == kRunCarrierLost || task.carrier_lost;
  return result;
}

}  // namespace qm
