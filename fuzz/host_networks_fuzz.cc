// The network dialogues and the service's logon, as the far end of a call:
// the first byte picks Telenet, Tymnet or the direct line (its low two bits)
// and how the service fails on cue; the others are the caller's characters,
// after the carrier, in order. Every character ends in bounded words, every
// typed line stays within its prompt's bound, the states stay ones the
// dialogues know, nothing goes on after the call is cleared, and no password
// byte is echoed or changes what its refusal says.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/host_fuzz.h"
#include "host/line/call.h"

namespace {

using namespace qmhost;

// A database for the query loop behind the logon: "//ECHO" enters it, and a
// line in it is said back, so that the service's own reading of a query
// (its prefixes, the database the caller is in) is driven too.
void AddEcho(ServiceConfig& config) {
  config.handlers.push_back({"//ECHO", [](ServiceState& s, std::string_view) {
                               s.database = "//ECHO";
                               return std::string("ECHO\r\nENTER LINE");
                             }});
  config.handlers.push_back({",DATE", [](ServiceState&, std::string_view) {
                               return std::string("DATE     12/22/26  TUESDAY\r\n\r\nENTER QUERY");
                             }});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr Destination kWhere[] = {Destination::kTelenet, Destination::kTymnet,
                                           Destination::kDirect, Destination::kTelenet};
  HostConfig config;
  AddEcho(config.service);
  config.service.passwords.push_back("SECRET;PASS");
  const uint8_t setup = data[0];
  if (setup & 0x10) config.service.drop_after = (setup >> 5) & 3;
  if (setup & 0x80) config.service.mute_after = (setup >> 5) & 3;
  Call call = CallStart(kWhere[setup & 3], 0);
  {
    Outbox out;
    CallTick(call, 1, out);
    FUZZ_CHECK(out.bytes.size() <= fuzzing::kMostPerCharacter);
  }
  for (size_t i = 1; i < size; ++i) {
    const char c = static_cast<char>(data[i] & 0x7f);
    fuzzing::CheckPasswordCharacter(call, config, c);
    Outbox out;
    CallReceive(call, config, c, out);
    FUZZ_CHECK(out.bytes.size() <= fuzzing::kMostPerCharacter);
    for (char b : out.bytes) FUZZ_CHECK(static_cast<unsigned char>(b) < 128);
    fuzzing::CheckCall(call);
    if (out.call_ended) {
      // Cleared by the far end: it has said its last word.
      FUZZ_CHECK(fuzzing::ServiceOf(call).step == ServiceStep::kEnded ||
                 (call.destination == Destination::kTelenet && call.telenet.step != TelenetStep::kHost));
      break;
    }
  }
  return 0;
}
