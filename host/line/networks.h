// The two packet networks a caller can reach the service through. Telenet
// learns the line speed from two CRs (or "@" and CR), asks "TERMINAL=", shows
// its "@" prompt and connects with "C" and a host name. Tymnet asks for a
// terminal identifier, then "please log in:" for a login name ended by ";;".
// Once the call is put through, every character goes to the service.
#ifndef QM_HOST_NETWORKS_H_
#define QM_HOST_NETWORKS_H_

#include <cstdint>
#include <string>

#include "host/service/outbox.h"
#include "host/service/service.h"
#include "host/service/typed_line.h"

namespace qmhost {

struct NetworkConfig {
  std::string telenet_host = "QMKHOST";  // the host of "C QMKHOST"
  std::string tymnet_login = "QMKLINK";  // the login of "QMKLINK;;"
};

// Longest line a network prompt takes.
inline constexpr size_t kNetworkLineLimit = 64;

enum class TelenetStep : int8_t { kSpeed, kTerminal, kCommand, kHost };

struct TelenetState {
  TelenetStep step = TelenetStep::kSpeed;
  int speed_characters = 0;  // CRs and "@"s seen while learning the speed
  TypedLine line;
  ServiceState service;
};

enum class TymnetStep : int8_t { kIdentifier, kLogin, kLoginPassword, kHost };

struct TymnetState {
  TymnetStep step = TymnetStep::kIdentifier;
  bool greeted = false;  // the identifier prompt has been shown
  TypedLine line;        // the login name
  TypedLine password;    // what follows the first ";" (never echoed)
  ServiceState service;
};

// Takes one 7-bit character from the caller. Sets out.call_ended when the
// call is cleared (the service's end, or Telenet's "D" command).
void TelenetReceive(TelenetState& t, const NetworkConfig& net, const ServiceConfig& service,
                    char c, Outbox& out);

// Shows the identifier prompt unless the caller already gave an identifier
// (or it was shown). Tymnet calls this once the call is set up.
void TymnetGreet(TymnetState& t, Outbox& out);

// Takes one 7-bit character from the caller, as TelenetReceive.
void TymnetReceive(TymnetState& t, const NetworkConfig& net, const ServiceConfig& service,
                   char c, Outbox& out);

}  // namespace qmhost

#endif  // QM_HOST_NETWORKS_H_
