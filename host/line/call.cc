/*
 * Runs the far end of one call as a small switchboard: CallStart only books the opening time,
 * CallTick makes the far end speak first when that time comes, and CallReceive hands each typed
 * character to the dialogue state that belongs to the destination.
 */
#include "host/line/call.h"

#include <limits>

namespace qmhost {

Call CallStart(Destination destination, double now) {
  Call call;
  call.destination = destination;
  call.opening_at = now + kCallSetupSeconds;
  return call;
}

void CallTick(Call& call, double now, Outbox& out) {
  if (call.opened || now < call.opening_at) return;
  // Set before the switch so that a destination that says nothing also counts as opened; otherwise
  // CallNextTimer would go on naming a time already past.
  call.opened = true;
  switch (call.destination) {
    case Destination::kTymnet:
      TymnetGreet(call.tymnet, out);
      return;
    case Destination::kDirect:
      ServiceStart(call.direct, out);
      return;
    case Destination::kTelenet:  // Telenet waits to learn the speed
    case Destination::kBusy:
      return;
  }
}

double CallNextTimer(const Call& call) {
  return call.opened ? std::numeric_limits<double>::infinity() : call.opening_at;
}

void CallReceive(Call& call, const HostConfig& config, char c, Outbox& out) {
  switch (call.destination) {
    case Destination::kTymnet:
      TymnetReceive(call.tymnet, config.networks, config.service, c, out);
      return;
    case Destination::kTelenet:
      TelenetReceive(call.telenet, config.networks, config.service, c, out);
      return;
    case Destination::kDirect:
      ServiceReceive(call.direct, config.service, c, out);
      return;
    case Destination::kBusy:
      return;
  }
}

}  // namespace qmhost
