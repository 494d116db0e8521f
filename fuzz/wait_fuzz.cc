// The line waits: WaitForText and WaitForReply fed what the bytes say, in
// random chunks at random moments, with carrier loss, Esc and time jumps. Each
// wait ends (the fake's clock has a limit), returns one of its codes, and
// keeps no more than arrived; a reply counts only the CRs that came, and
// ends on its line limit only when it reached it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "line/wait.h"
#include "platform/fake_platform.h"
#include "run/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  qm::FuzzRun r;
  qm::FakePlatform& fake = r.fake;
  qm::SharedBlock& shared = r.shared;
  qm::Run& run = r.run;
  const bool reply_wait = in.ConsumeBool();
  const std::string expected = in.ConsumeBool() ? std::string(qm::kEndOfPage)
                                                : in.ConsumeRandomLengthString(8);
  const std::string alternative = in.ConsumeRandomLengthString(8);
  const double time_out = in.ConsumeFloatingPointInRange<double>(0, 60);
  const int16_t line_limit = in.ConsumeIntegralInRange<int16_t>(0, 80);
  shared.KeepWindow = in.ConsumeIntegralInRange<int16_t>(0, 1);

  size_t delivered = 0, crs = 0;
  double at = 0;
  while (in.remaining_bytes() > 0) {
    at += in.ConsumeFloatingPointInRange<double>(0, 45);
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
        fake.DropCarrier(at);
        break;
      case 1:
        fake.PressKey(in.ConsumeBool() ? "\x1b" : "\x18", at);
        break;
      default: {
        const std::string chunk = in.ConsumeRandomLengthString(200);
        delivered += chunk.size();
        // The line takes 7 bits: a byte 141 arrives as a CR.
        crs += static_cast<size_t>(std::count_if(chunk.begin(), chunk.end(), [](char c) {
          return (static_cast<unsigned char>(c) & 0x7f) == '\r';
        }));
        fake.Deliver(chunk, at);
      }
    }
  }
  if (!reply_wait) {
    const int16_t r = qm::WaitForText(run, expected, alternative, time_out, -1);
    FUZZ_CHECK(r == qm::kWaitExpected || r == qm::kWaitAlternative || r == qm::kWaitEsc ||
               r == qm::kWaitCarrierLost || r == qm::kWaitTimeOut);
    FUZZ_CHECK(shared.LastReply.size() <= delivered + 12);  // "NO CARRIER" CR LF
    return 0;
  }
  int16_t count = 0, status = 0;
  std::string reply;
  qm::WaitForReply(run, line_limit, time_out, expected, count, status, reply, 28);
  FUZZ_CHECK(status == qm::kReplyDone || status == qm::kReplyIdle || status == qm::kReplyLineLimit ||
             status == qm::kReplyEsc || status == qm::kReplyCarrierLost);
  FUZZ_CHECK(reply.size() <= delivered + 12);
  FUZZ_CHECK(static_cast<size_t>(count) <= crs + 1);  // "NO CARRIER" CR LF brings one
  // A reply past 1 MiB ends as a line limit too.
  if (status == qm::kReplyLineLimit) FUZZ_CHECK(count >= line_limit || reply.size() >= 1024 * 1024);
  for (char c : reply) FUZZ_CHECK(static_cast<unsigned char>(c) >= 28 || c == '\r');
  return 0;
}
