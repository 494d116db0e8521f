#include "quotes/continuation.h"

#include <string>

#include "platform/files.h"
#include "run/last_update.h"

namespace qm {

void SaveContinuation(Run& run, QuoteTask& task, int32_t from) {
  SharedBlock& sh = run.shared;
  Platform& p = run.p;
  QuoteContinuation rest;
  rest.quote_date = task.quote_date;
  for (int32_t k = from; k <= task.issue_count; ++k)
    rest.entries.push_back(sh.IssueList[static_cast<size_t>(k - 1)]);
  const std::string record = EncodeQuoteContinuation(rest);
  const std::string path = LastUpdatePath(sh);
  const bool written =
      RunStep(p.errors, task.handler, [&] { OpenFile(p, kChannelFile, path, FileMode::kOutput); }) &&
      RunStep(p.errors, task.handler, [&] { WriteText(p, kChannelFile, record, false); });
  RunStep(p.errors, task.handler, [&] { CloseFile(p, kChannelFile); });
  if (!written) DeleteContinuation(run, task);
}

void DeleteContinuation(Run& run, QuoteTask& task) {
  const std::string path = LastUpdatePath(run.shared);
  if (!run.p.FileExists(path)) return;
  RunStep(run.p.errors, task.handler, [&] { DeleteFile(run.p, path); });
}

}  // namespace qm
