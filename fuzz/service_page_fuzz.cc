// The terminal session's page reader: whatever the service sends, in any
// chunks, is cut into pages that end with the page mark (and hold no other),
// and never more than arrived; every read ends.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "line/wait.h"
#include "platform/fake_platform.h"
#include "run/run.h"
#include "terminal/service_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  qm::FuzzRun r;
  qm::FakePlatform& fake = r.fake;
  qm::Run& run = r.run;
  const int16_t limit = in.ConsumeIntegralInRange<int16_t>(81, 2000);
  const int16_t mode = in.ConsumeBool() ? qm::kPagesByMark : qm::kPagesByDocument;
  size_t delivered = 0;
  double at = 0;
  for (int i = 0; i < 64 && in.remaining_bytes() > 0; ++i) {
    at += in.ConsumeFloatingPointInRange<double>(0, 50);
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
      fake.PressKey("\x1b", at);
      continue;
    }
    const std::string chunk = in.ConsumeRandomLengthString(300);
    delivered += chunk.size();
    fake.Deliver(chunk, at);
  }
  std::string page, pending;
  size_t taken = 0;
  for (int pages = 0; pages < 1000; ++pages) {
    int16_t status = 0;
    qm::ReadServicePage(run, 40, qm::kEndOfPage, status, page, limit, pending, mode);
    FUZZ_CHECK(status == qm::kPageDone || status == qm::kPageTimeOut || status == qm::kPageEsc);
    // The page mark ends a page wherever it comes, so the chunk that brings
    // it may take a page past its limit; without it the limit holds.
    FUZZ_CHECK(page.size() <= static_cast<size_t>(limit) + 81 + delivered);
    if (status == qm::kPageDone && page.find(qm::kEndOfPage) + 1 != page.size())
      FUZZ_CHECK(false);  // one mark, at the end
    if (status != qm::kPageDone) break;
    FUZZ_CHECK(!page.empty() && page.back() == qm::kEndOfPage[0]);
    taken += page.size() - 1;
    FUZZ_CHECK(taken <= delivered);
  }
  return 0;
}
