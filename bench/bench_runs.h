// The service host and qmlink as processes of their own, for the bench
// programs that time whole runs: qmlink's CPU is read from its own rusage,
// so that the host's work is never counted.
#ifndef QM_BENCH_BENCH_RUNS_H_
#define QM_BENCH_BENCH_RUNS_H_

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_clock.h"

namespace bench {

struct Outcome {
  double wall = 0;
  double cpu = 0;
  int status = -1;
};

// Starts bin/qmhost unpaced on a free port, with extra options after its
// own (such as "--pace 2400"); returns its pid (-1 when it did not start)
// and sets address to the HOST:PORT it listens on.
inline pid_t StartHost(const std::string& bin, std::string& address,
                       const std::vector<std::string>& extra = {}) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<std::string> args = {"qmhost", "--listen", "127.0.0.1:0", "--connect-delay", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv((bin + "/qmhost").c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  while (text.find('\n') == std::string::npos) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  const size_t at = text.find("listening on ");
  if (at == std::string::npos) return -1;
  address = text.substr(at + 13, text.find('\n', at) - at - 13);
  return pid;
}

// Runs bin/qmlink in dir on dir/block (standard input /dev/null) to its end.
inline Outcome RunQmlink(const std::string& bin, const std::string& dir, const std::string& block) {
  Outcome o;
  const double t0 = Monotonic();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    const std::string path = dir + "/" + block;
    execl((bin + "/qmlink").c_str(), "qmlink", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  o.wall = Monotonic() - t0;
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  o.cpu = s(ru.ru_utime) + s(ru.ru_stime);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

}  // namespace bench

#endif  // QM_BENCH_BENCH_RUNS_H_
