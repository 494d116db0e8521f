// The key decoder: bytes in any split, with time-outs anywhere, give only
// keys of the program's two forms, never more keys than bytes, and nothing
// left waiting once a time-out has settled the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  qm::KeyDecoder decoder(in.ConsumeBool() ? qm::KeyBytes::kUtf8 : qm::KeyBytes::kRaw);
  size_t fed = 0, keys = 0;
  while (in.remaining_bytes() > 0) {
    const std::string chunk = in.ConsumeRandomLengthString(16);
    decoder.Feed(chunk);
    fed += chunk.size();
    if (in.ConsumeBool()) decoder.TimeOut();
    while (decoder.HasKey()) {
      const std::string key = decoder.NextKey();
      FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
      ++keys;
    }
  }
  decoder.TimeOut();
  FUZZ_CHECK(!decoder.Waiting());
  while (decoder.HasKey()) {
    const std::string key = decoder.NextKey();
    FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
    ++keys;
  }
  FUZZ_CHECK(keys <= fed);
  return 0;
}
