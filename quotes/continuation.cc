#include "quotes/continuation.h"

#include <string>

#include "platform/files.h"
#include "quotes/reply_text.h"

namespace qm {

namespace {
constexpr size_t kQuoteDateLength = 8;
}  // namespace

std::string ContinuationPath(const Run& run) { return run.shared.DataPath + "lastupdt.dat"; }

void SaveContinuation(Run& run, QuoteTask& task, int32_t from) {
  SharedBlock& sh = run.shared;
  Platform& p = run.p;
  sh.TaskRecord = "X" + PadOrCut(task.quote_date, kQuoteDateLength);
  std::string record = sh.TaskRecord;
  for (int32_t k = from; k <= task.issue_count; ++k)
    record += PadOrCut(sh.IssueList[static_cast<size_t>(k - 1)], kIssueEntryLength);
  const std::string path = ContinuationPath(run);
  const bool written =
      RunStep(p.errors, task.handler, [&] { OpenFile(p, kChannelFile, path, FileMode::kOutput); }) &&
      RunStep(p.errors, task.handler, [&] { WriteText(p, kChannelFile, record, false); });
  RunStep(p.errors, task.handler, [&] { CloseFile(p, kChannelFile); });
  if (!written) DeleteContinuation(run, task);
}

void DeleteContinuation(Run& run, QuoteTask& task) {
  const std::string path = ContinuationPath(run);
  if (!run.p.FileExists(path)) return;
  RunStep(run.p.errors, task.handler, [&] { DeleteFile(run.p, path); });
}

}  // namespace qm
