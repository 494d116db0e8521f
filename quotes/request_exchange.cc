#include "quotes/request_exchange.h"

#include <string>

#include "line/status.h"
#include "line/wait.h"
#include "platform/errors.h"
#include "platform/screen.h"

namespace qm {

namespace {

constexpr int kRequestRow = 22;
constexpr int kRequestCol = 9;

bool Retried(RequestForm form) {
  return form == RequestForm::kEntry || form == RequestForm::kItem ||
         form == RequestForm::kHeadline;
}

bool SetsRunStatus(RequestForm form) {
  return form == RequestForm::kEntry || form == RequestForm::kItem || form == RequestForm::kOnce;
}

}  // namespace

void SendText(Run& run, QuoteTask& task, std::string_view text) {
  const std::string line = std::string(text) + run.shared.Cr;
  RunStep(run.p.errors, task.handler, [&] { run.p.LineSend(line); });
}

void GatherReply(Run& run, QuoteTask& task, int16_t line_limit, double idle_seconds) {
  int16_t line_count = 0;
  WaitForReply(run, line_limit, idle_seconds, kEndOfPage, line_count, task.wait_status, task.reply,
               kReplyFilterCode);
  if (task.wait_status == kReplyCarrierLost) task.carrier_lost = true;
}

void ExchangeRequest(Run& run, QuoteTask& task, std::string_view request, int16_t line_limit,
                     std::string_view shown) {
  ShowStatus(run, 0);
  Locate(run.p.screen, kRequestRow, kRequestCol);
  Print(run.p.screen, "Request: " + std::string(shown));
  SetLineWindow(run, -1);
  SendText(run, task, request);
  GatherReply(run, task, line_limit, kReplyIdleSeconds);
}

bool MakeRequest(Run& run, QuoteTask& task, std::string_view request, int16_t line_limit,
                 RequestForm form, std::string_view retry_shown) {
  ExchangeRequest(run, task, request, line_limit, request);
  if (Retried(form) &&
      (task.wait_status == kReplyIdle || task.wait_status == kReplyLineLimit)) {
    const std::string shown =
        retry_shown.empty() ? std::string(request) + " retry" : std::string(retry_shown);
    ExchangeRequest(run, task, request, line_limit, shown);
  }
  const bool complete = task.wait_status == kReplyDone;
  if (!complete && SetsRunStatus(form)) task.run_status = task.wait_status;
  return complete;
}

const char* RunStatusMessage(int16_t run_status) {
  switch (run_status) {
    case kRunEsc: return "<Esc> pressed";
    case kRunCarrierLost: return "carrier lost";
    case kRunNoQuotes: return "//RQT not available. Retry later.";
    case kRunNoFutures: return "//FUTURES not available. Retry later.";
    case kRunNoAverages: return "//QMA not available. Retry later.";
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
  if (task.run_status == kRunEsc) run.shared.AutoRunCount = 0;
  if (task.file_error != 0) return std::string("xx") + FileFailureMessage(task.file_error);
  return std::string("xx") + RunStatusMessage(task.run_status);
}

}  // namespace qm
