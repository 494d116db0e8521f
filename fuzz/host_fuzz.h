// What the service host's fuzz targets share: the fuzzer's bytes read as a
// caller's typing with a few bytes that let time pass, and the rules every
// layer of a line keeps whatever it is sent: typed lines stay within their
// bounds, the dialogue states are ones the layers know, and no byte typed
// into a password is ever echoed or changes what the refusal says.
#ifndef QM_FUZZ_HOST_FUZZ_H_
#define QM_FUZZ_HOST_FUZZ_H_

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/line/call.h"
#include "host/line/modem.h"
#include "host/line/networks.h"
#include "host/service/service.h"
#include "host/service/typed_line.h"

namespace qmhost::fuzzing {

// Bytes 0xF0 to 0xF7 of an input are no characters: each lets a time pass
// (the line's timers acting on the way). Every other byte is sent.
inline constexpr uint8_t kFirstPause = 0xF0;
inline constexpr double kPauses[] = {0.01, 0.05, 0.2, 0.5, 1.0, 1.1, 2.0, 30.0};

// The pause a byte stands for, or a negative number for a byte to send.
inline double PauseOf(uint8_t b) {
  return b >= kFirstPause && b < kFirstPause + std::size(kPauses) ? kPauses[b - kFirstPause] : -1;
}

// Most a single character may make a layer say at once: a modem command line
// of 40 "I"s, an "INVALID QUERY" page, Telenet's banner.
inline constexpr size_t kMostPerCharacter = 4096;

inline void CheckService(const ServiceState& s) {
  FUZZ_CHECK(s.step == ServiceStep::kName || s.step == ServiceStep::kPassword ||
             s.step == ServiceStep::kQuery || s.step == ServiceStep::kEnded);
  FUZZ_CHECK(s.line.text.size() <= kServiceLineLimit);
  FUZZ_CHECK(s.name_failures <= kServiceTries && s.password_failures <= kServiceTries);
  FUZZ_CHECK(s.db.next_more <= s.db.more.size());
  for (char c : s.line.text) FUZZ_CHECK(c >= 32 && c <= 126);
}

inline void CheckCall(const Call& call) {
  switch (call.destination) {
    case Destination::kTelenet: {
      const TelenetState& t = call.telenet;
      FUZZ_CHECK(t.line.text.size() <= kNetworkLineLimit);
      FUZZ_CHECK(t.speed_characters <= 2);
      FUZZ_CHECK(t.step == TelenetStep::kHost || t.service.step == ServiceStep::kName);
      CheckService(t.service);
      return;
    }
    case Destination::kTymnet: {
      const TymnetState& t = call.tymnet;
      FUZZ_CHECK(t.line.text.size() <= kNetworkLineLimit);
      FUZZ_CHECK(t.password.text.size() <= kNetworkLineLimit);
      FUZZ_CHECK(t.step == TymnetStep::kLoginPassword || t.password.text.empty());
      FUZZ_CHECK(t.step == TymnetStep::kHost || t.service.step == ServiceStep::kName);
      CheckService(t.service);
      return;
    }
    case Destination::kDirect:
      CheckService(call.direct);
      return;
    case Destination::kBusy:
      FUZZ_CHECK(false);  // a busy number never puts a call through
  }
}

inline void CheckModem(const Modem& m) {
  FUZZ_CHECK(m.mode == ModemMode::kCommand || m.mode == ModemMode::kDialing ||
             m.mode == ModemMode::kOnline || m.mode == ModemMode::kOnlineCommand);
  // A call exactly while on line or escaped from it.
  FUZZ_CHECK(m.call.has_value() ==
             (m.mode == ModemMode::kOnline || m.mode == ModemMode::kOnlineCommand));
  FUZZ_CHECK(m.line.size() <= kCommandLimit);
  FUZZ_CHECK(m.pluses >= 0 && m.pluses <= 3);
  FUZZ_CHECK(!std::isnan(ModemNextTimer(m)));
  if (m.call) CheckCall(*m.call);
}

// The service at the far end of a call.
inline ServiceState& ServiceOf(Call& call) {
  switch (call.destination) {
    case Destination::kTelenet:
      return call.telenet.service;
    case Destination::kTymnet:
      return call.tymnet.service;
    case Destination::kDirect:
    case Destination::kBusy:
      break;
  }
  return call.direct;
}

// The password a character from the caller goes into now, or null: the
// service's mask, or what follows the first ";" of a Tymnet login.
inline TypedLine* PasswordLine(Call& call) {
  if (call.destination == Destination::kTymnet && call.tymnet.step == TymnetStep::kLoginPassword)
    return &call.tymnet.password;
  const bool put_through = call.destination == Destination::kDirect ||
                           (call.destination == Destination::kTelenet &&
                            call.telenet.step == TelenetStep::kHost) ||
                           (call.destination == Destination::kTymnet &&
                            call.tymnet.step == TymnetStep::kHost);
  ServiceState& s = ServiceOf(call);
  return put_through && s.step == ServiceStep::kPassword ? &s.line : nullptr;
}

// Checks c (7 bits) sent to call: while a password is typed, a character
// that does not end it makes no layer say anything; the answer to one that
// ends a refused password is the same whatever was typed, and the answer to
// an accepted one does not repeat it. call is left as it was.
inline void CheckPasswordCharacter(const Call& call, const HostConfig& config, char c) {
  Call probe = call;
  TypedLine* typed = PasswordLine(probe);
  if (!typed) return;
  // Tymnet's text after ";" is never a password it takes: the login is
  // refused whenever one is given.
  const bool tymnet_login = call.destination == Destination::kTymnet &&
                            call.tymnet.step == TymnetStep::kLoginPassword;
  const std::string text = typed->text;
  Outbox out;
  CallReceive(probe, config, c, out);
  const bool ends = c == '\r' || (tymnet_login && c == ';');
  if (!ends) {
    FUZZ_CHECK(out.bytes.empty());
    FUZZ_CHECK(out.notes.empty());
    return;
  }
  if (text.empty()) return;
  if (!tymnet_login && ServiceOf(probe).step == ServiceStep::kQuery) {
    FUZZ_CHECK(out.bytes.find(text) == std::string::npos);
    for (const std::string& n : out.notes) FUZZ_CHECK(n.find(text) == std::string::npos);
    return;
  }
  // Refused: what another text, refused as well, would have got.
  Call other = call;
  PasswordLine(other)->text = tymnet_login ? "x" : "";
  Outbox other_out;
  CallReceive(other, config, c, other_out);
  FUZZ_CHECK(out.bytes == other_out.bytes);
  FUZZ_CHECK(out.notes == other_out.notes);
  FUZZ_CHECK(out.call_ended == other_out.call_ended);
}

}  // namespace qmhost::fuzzing

#endif  // QM_FUZZ_HOST_FUZZ_H_
