/*
 * Sends the quote task's requests, repeats a silent or overlong one once where its form allows,
 * and turns the way a task stopped into the text handed back. Each exchange replaces task.reply
 * and task.wait_status, so a caller must read them before the next request, while carrier_lost and
 * run_status outlast it. Those lasting values, with file_error, are what the message functions
 * read once the task has stopped.
 */
#include "quotes/request_exchange.h"

#include <string>
#include <utility>

#include "line/wait.h"
#include "notes/note_texts.h"
#include "platform/errors.h"
#include "run/task_result.h"

namespace qm {

namespace {

bool Retried(RequestForm form) {
  return form == RequestForm::kEntry || form == RequestForm::kItem ||
         form == RequestForm::kHeadline;
}

bool SetsRunStatus(RequestForm form) {
  return form == RequestForm::kEntry || form == RequestForm::kItem || form == RequestForm::kOnce;
}

}  // namespace

void TakeReply(QuoteTask& task, Reply reply) {
  task.wait_status = reply.status;
  task.reply = std::move(reply.text);
  // Set here but not cleared, so a later reply without a loss cannot hide an earlier one.
  if (reply.carrier_lost) task.carrier_lost = true;
}

void ExchangeRequest(Run& run, QuoteTask& task, std::string_view request, int16_t line_limit,
                     std::string_view shown) {
  TakeReply(task, SendRequest(run, task.handler, request, line_limit, shown));
}

bool MakeRequest(Run& run, QuoteTask& task, std::string_view request, int16_t line_limit,
                 RequestForm form, std::string_view retry_shown) {
  ExchangeRequest(run, task, request, line_limit, request);
  // An Esc or a lost carrier gets no second attempt in any form.
  if (Retried(form) &&
      (task.wait_status == kReplyIdle || task.wait_status == kReplyLineLimit)) {
    const std::string shown =
        retry_shown.empty() ? std::string(request) + " retry" : std::string(retry_shown);
    ExchangeRequest(run, task, request, line_limit, shown);
  }
  // The last attempt alone counts: after a silent first try and a complete retry this is true, and
  // run_status stays as it was.
  const bool complete = task.wait_status == kReplyDone;
  if (!complete && SetsRunStatus(form)) task.run_status = task.wait_status;
  return complete;
}

void EnterDatabase(Run& run, QuoteTask& task, std::string_view command, int16_t line_limit,
                   Database entered, int16_t refused) {
  // Cleared before the request, so that a failed entry cannot leave the task marked as inside the
  // database it was in before.
  task.database = Database::kNone;
  MakeRequest(run, task, command, line_limit, RequestForm::kEntry);
  if (task.reply.find("ENTER") != std::string::npos) {
    task.database = entered;
    return;
  }
  // Esc is the user's (or a stop signal's) and says nothing of the
  // database: the run says "<Esc> pressed", not that the database is not
  // available.
  if (task.run_status == kRunCarrierLost || task.wait_status == kReplyIdle ||
      task.wait_status == kReplyLineLimit || task.wait_status == kReplyEsc)
    return;
  task.run_status = refused;
}

const char* RunStatusMessage(int16_t run_status) {
  switch (run_status) {
    case kRunEsc: return "<Esc> pressed";
    case kRunCarrierLost: return "carrier lost";
    case kRunNoQuotes: return "//RQT not available. Retry later.";
    case kRunNoFutures: return "//FUTURES not available. Retry later.";
    case kRunNoAverages: return "//QMA not available. Retry later.";
    case kRunNoTickvault: return "//TICKVAULT not available. Retry later.";
    default: return "communications problem";
  }
}

const char* FileFailureMessage(int16_t code) {
  switch (code) {
    case kErrDiskFull: return "disk full";
    case kErrWriteProtected:
    case kErrPermission: return "disk write-protected";
    case kErrMedia: return "disk media error";
    default: return "communications problem";
  }
}

std::string HandBackMessage(Run& run, QuoteTask& task) {
  // An Esc that a stop signal made is no user's wish to give the run up: an
  // automated run so stopped is resumed like one that lost its line.
  const bool esc = task.run_status == kRunEsc;
  // Depends on run_status alone, so the count is cleared even when a file error supplies the
  // message.
  if (esc && !StoppedBySignal(run.p)) run.shared.AutoRunCount = 0;
  std::string message = task.file_error != 0 ? FileFailureMessage(task.file_error)
                        : esc                ? StopText(run.p)
                                             : RunStatusMessage(task.run_status);
  if (task.file_error != 0) {
    if (const std::string why = FileFailureText(run.p, task.file_detail); !why.empty())
      message = why;
  }
  if (!ContinuationKept(task)) {
    constexpr std::string_view kRetry = ". Retry later.";
    // "disk full" has 9 characters against the suffix's 14: without the size test the unsigned
    // subtraction would wrap and compare would throw.
    if (message.size() > kRetry.size() &&
        message.compare(message.size() - kRetry.size(), kRetry.size(), kRetry) == 0)
      message.resize(message.size() - kRetry.size());
    message += std::string(kListLost);
  }
  return std::string(kProblemMark) + message;
}

std::string StopNotes(Run& run, QuoteTask& task) {
  // Called before the notes are looked at, so its effect on AutoRunCount happens on both paths.
  const std::string problem = HandBackMessage(run, task);
  if (task.notes.empty()) return problem;
  // The mark is cut off because the message is now the text of one note among others;
  // HandBackMessage puts it in front of every message, so the offset is in range.
  return task.notes + NoteEntry("", kNoteText) + problem.substr(kProblemMark.size());
}

}  // namespace qm
