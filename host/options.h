// qmhost's command line: how it serves lines (--listen or --stdio) and the
// settings of its modem, networks and service, each with the default the
// program's own settings expect.
#ifndef QM_HOST_OPTIONS_H_
#define QM_HOST_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/call.h"

namespace qmhost {

enum class ServeMode : int8_t { kNone, kListen, kStdio };

struct Options {
  HostConfig config;
  ServeMode mode = ServeMode::kNone;
  std::string listen_address;  // dotted IPv4 ("localhost" is 127.0.0.1)
  uint16_t listen_port = 0;    // 0: any free port
  double pace_baud = 0;        // 0: unpaced
  bool verbose = false;
  bool help = false;
};

// Parses the arguments after the program name into out. Returns false with a
// one-line error on an unknown option, a missing or malformed value, or when
// neither or both of --listen and --stdio are given (unless --help is).
[[nodiscard]] bool ParseOptions(const std::vector<std::string>& args, Options& out,
                                std::string& error);

// The --help text.
std::string UsageText();

}  // namespace qmhost

#endif  // QM_HOST_OPTIONS_H_
