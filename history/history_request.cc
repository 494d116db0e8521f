/*
 * Sends the task's requests and waits for further pages, each reply replacing the last in
 * task.status and task.reply; the result is true only for a complete reply.
 */
#include "history/history_request.h"

#include <string>
#include <utility>

#include "line/reply_text.h"
#include "line/request.h"
#include "line/wait.h"

namespace qm {

namespace {

void Take(HistoryTask& task, Reply reply) {
  task.status = reply.status;
  task.reply = std::move(reply.text);
  // Set but not reset here, so a later reply cannot hide a lost carrier.
  if (reply.carrier_lost) task.carrier_lost = true;
}

}  // namespace

bool SendHistoryRequest(Run& run, HistoryTask& task, std::string_view text, int16_t line_limit,
                        Retry retry) {
  Take(task, SendRequest(run, task.line_handler, text, line_limit, text));
  // Judged on the first reply, before the retry overwrites task.status.
  task.retried = retry == Retry::kOnce && (task.status == kReplyIdle || task.status == kReplyLineLimit);
  if (task.retried)
    Take(task, SendRequest(run, task.line_handler, text, line_limit, std::string(text) + " retry"));
  return task.status == kReplyDone;
}

bool AwaitPage(Run& run, HistoryTask& task, int16_t line_limit) {
  Take(task, GatherReply(run, line_limit, kReplyIdleSeconds));
  return task.status == kReplyDone;
}

}  // namespace qm
