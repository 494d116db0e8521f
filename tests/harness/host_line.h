// The virtual-clock harness: qmlink's own routines run on the fake platform,
// and the fake platform's line peer is the service host's own LineSession
// (modem, networks, service and databases), both on the fake's one clock. A
// whole run with its logon, every prescribed pause and hang-up takes
// milliseconds, so tests can sweep over every point at which a call can
// break.
#ifndef QM_TESTS_HARNESS_HOST_LINE_H_
#define QM_TESTS_HARNESS_HOST_LINE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/line/line_session.h"
#include "host/options.h"
#include "platform/fake_platform.h"

namespace qm::harness {

// What the line sends once the host has fallen silent (qmhost's
// --mute-after): the faults of a line that a real run can meet, each made
// from a seed so that a failing case can be run again.
enum class Hostility : int8_t {
  kNone = 0,
  kRandomBytes = 1,  // bursts of any bytes, CR and the end-of-page mark among them
  kNoCr = 2,         // the same without a CR: the line limit is never reached
  kDrip = 3,         // one printable byte now and then, within the idle time-out
};

// How the line hands the host's output to the program. A real line delivers
// a page in pieces, wherever a read happens to end; the host hands its output
// over in whole runs of bytes. With a cut chosen, the output is split and each
// piece arrives gap seconds after the one before it, so that a read ends
// inside a page, a line or a mark.
struct LineCuts {
  // One cut: the host's output number chunk (counted from 0 over the host's
  // whole life) is split before its byte at (1 to its length - 1).
  int32_t chunk = -1;
  size_t at = 0;
  // Cuts drawn from seed (0: none) in every output: each byte starts a new
  // piece with the chance 1 / mean.
  uint64_t seed = 0;
  size_t mean = 64;
  double gap = 0.02;
  // With seed, one byte in corrupt (0: none) is replaced by another
  // printable character, as noise on a line does.
  size_t corrupt = 0;
};

// One modem line of the host, plugged into a fake platform. Each time the
// program opens the line it meets a modem just switched on; closing the line
// drops the call, as closing a serial port drops DTR.
struct HostLine {
  qmhost::Options options;
  qmhost::LineSession line;
  int16_t opens_seen = 0;
  int16_t closes_seen = 0;
  bool live = false;
  std::vector<std::string> notes;  // the host's dialogue notes, for failure reports

  Hostility hostility = Hostility::kNone;
  std::mt19937 random;
  bool hostile = false;  // the host fell silent: the hostile bytes flow
  double next_hostile = 0;
  LineCuts cuts;
  std::vector<size_t> outputs;  // the length of each output, in order
  uint64_t draw = 0;            // the state of the cuts' random draws
  double arrivals_end = 0;      // when the last piece handed over arrives
};

// The host that qmhost would be with args (its command line, without
// --stdio or --listen, which are added), its databases installed. Returns
// null with error when the options or the data are refused.
std::unique_ptr<HostLine> MakeHost(const std::vector<std::string>& args, std::string& error);

// Makes host the peer of fake's line. host must outlive the fake's use of it.
void PlugIn(FakePlatform& fake, HostLine& host);

// Makes the line hostile from the moment the host falls silent: bytes of
// kind, drawn from seed, until the program closes the line.
void MakeHostile(HostLine& host, Hostility kind, uint32_t seed);

}  // namespace qm::harness

#endif  // QM_TESTS_HARNESS_HOST_LINE_H_
