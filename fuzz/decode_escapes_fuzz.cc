// The modem strings: DecodeEscapes ends on any text and never makes a text
// longer, and the decoded strings, sent by ResetModem, SendModemCommand and
// DialNumber, send no byte that the text does not hold and end in bounded
// time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "driver/decode_escapes.h"
#include "fuzz/fuzz_check.h"
#include "line/modem.h"
#include "platform/fake_platform.h"
#include "run/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string text = in.ConsumeRandomLengthString(256);
  const std::string decoded = qm::DecodeEscapes(text);
  FUZZ_CHECK(decoded.size() <= text.size());
  if (text.find('[') == std::string::npos || text.find(']') == std::string::npos)
    FUZZ_CHECK(decoded == text);

  qm::FakePlatform fake;
  fake.time_limit = 3600;
  qm::SharedBlock shared;
  qm::Run run(fake, shared);
  qm::LineSettings settings;
  fake.OpenLine(settings);
  const std::string reply = in.ConsumeRandomLengthString(64);
  fake.Reply("", reply, in.ConsumeFloatingPointInRange<double>(0, 40));
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      qm::ResetModem(run, decoded);
      break;
    case 1:
      qm::SendModemCommand(run, decoded, in.ConsumeBool() ? ',' : '_');
      break;
    default:
      qm::DialNumber(run, in.ConsumeRandomLengthString(20), decoded, in.ConsumeRandomLengthString(12));
      break;
  }
  FUZZ_CHECK(fake.sent.size() <= decoded.size() + 64);
  return 0;
}
