// The event loop that puts modem lines on file descriptors: one poll() for
// every line, blocking until input comes, a line can take more output, or the
// nearest timer of any line (a dial's answer, an escape's guard time, a paced
// byte) is due. Lines come from a listening TCP socket (one per connection)
// or from one pair of descriptors (standard input and output).
#ifndef QM_HOST_SERVER_H_
#define QM_HOST_SERVER_H_

#include <cstdint>
#include <string>

#include "host/line/call.h"

namespace qmhost {

// What the server takes from qmhost's command line for every line it serves:
// the settings of the line's dialogues, the line speed its bytes are paced
// to (0: unpaced), and whether the dialogues' notes go to standard error.
struct ServeSettings {
  HostConfig config;
  double pace_baud = 0;
  bool verbose = false;
};

// Opens a TCP socket listening on address:port (port 0: any free one).
// Returns the descriptor and sets bound_port, or returns -1 with error set.
int OpenListener(const std::string& address, uint16_t port, uint16_t& bound_port,
                 std::string& error);

// Serves one line per connection accepted on listen_fd, several at once,
// until stop_fd (-1: none) becomes readable. Returns 0, or 1 when polling
// fails.
int ServeListener(int listen_fd, const ServeSettings& settings, int stop_fd);

// Serves one line that reads in_fd and writes out_fd, until in_fd ends and the
// line has sent all it had to send, or stop_fd becomes readable. Returns 0,
// or 1 when polling fails.
int ServeStream(int in_fd, int out_fd, const ServeSettings& settings, int stop_fd);

}  // namespace qmhost

#endif  // QM_HOST_SERVER_H_
