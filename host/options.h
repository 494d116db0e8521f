// qmhost's command line: how it serves lines (--listen or --stdio), the
// settings of its modem, networks and service, each with the default the
// program's own settings expect, and where its databases take their prices
// from, with the switches that make the service fail on purpose.
#ifndef QM_HOST_OPTIONS_H_
#define QM_HOST_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/line/call.h"
#include "host/market/market.h"

namespace qmhost {

// How qmhost runs: serving lines, or reading its data folder and ending.
enum class ServeMode : int8_t { kNone, kListen, kStdio, kCheck };

struct Options {
  HostConfig config;
  ServeMode mode = ServeMode::kNone;
  std::string listen_address;  // dotted IPv4 ("localhost" is 127.0.0.1)
  uint16_t listen_port = 0;    // 0: any free port
  double pace_baud = 0;        // 0: unpaced
  bool verbose = false;
  bool help = false;
  uint64_t seed = kDefaultSeed;          // --seed: the synthetic market
  std::string data_dir;                  // --data-dir: prices from files instead
  Day today = 0;                         // --today
  bool today_given = false;              // else the local date at start
  std::vector<std::string> unavailable;  // --unavailable, --no-enter: databases answered as down
  bool technical_difficulty = false;     // --technical-difficulty
};

// Parses the arguments after the program name into out. Returns false with a
// one-line error on an unknown option, a missing or malformed value, or
// unless exactly one of --listen, --stdio and --check is given (--help
// needs none; --check needs --data-dir).
// Reads no file: the data folder is read when the databases are installed.
[[nodiscard]] bool ParseOptions(const std::vector<std::string>& args, Options& out,
                                std::string& error);

// The --help text.
std::string UsageText();

}  // namespace qmhost

#endif  // QM_HOST_OPTIONS_H_
