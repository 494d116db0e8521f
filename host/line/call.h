// The far end of a connected call, chosen by the number dialled: a network
// (which puts the call through to the service) or the service's direct line.
// HostConfig gathers every setting the dialogues of one line use.
#ifndef QM_HOST_CALL_H_
#define QM_HOST_CALL_H_

#include <cstdint>

#include "host/line/networks.h"
#include "host/service/outbox.h"
#include "host/line/phone_book.h"
#include "host/service/service.h"

namespace qmhost {

struct HostConfig {
  PhoneBook phone_book = DefaultPhoneBook();
  int32_t connect_speed = 2400;  // the speed of "CONNECT 2400"
  double connect_delay = 2.0;    // seconds from the dial to the modem's answer
  NetworkConfig networks;
  ServiceConfig service;
};

// Seconds from carrier to the far end's first words (Tymnet's identifier
// prompt, the direct line's name prompt): the far end sets the call up first,
// so its words never arrive in the same read as the modem's "CONNECT".
inline constexpr double kCallSetupSeconds = 1.0;

struct Call {
  Destination destination = Destination::kDirect;
  double opening_at = 0;  // when the far end speaks first
  bool opened = false;
  TelenetState telenet;
  TymnetState tymnet;
  ServiceState direct;
};

// A call to destination (never kBusy) whose carrier came at now.
Call CallStart(Destination destination, double now);

// Lets the far end speak first once its set-up time has passed.
void CallTick(Call& call, double now, Outbox& out);

// When CallTick next has something to do; infinity when nothing.
double CallNextTimer(const Call& call);

// Takes one 7-bit character from the caller; out.call_ended tells that the
// far end cleared the call.
void CallReceive(Call& call, const HostConfig& config, char c, Outbox& out);

}  // namespace qmhost

#endif  // QM_HOST_CALL_H_
