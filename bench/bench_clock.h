// Wall and CPU clocks for the bench programs.
#ifndef QM_BENCH_BENCH_CLOCK_H_
#define QM_BENCH_BENCH_CLOCK_H_

#include <sys/resource.h>
#include <time.h>

namespace bench {

inline double Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// User and system CPU seconds of this process so far.
inline double CpuSeconds() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(ru.ru_utime) + s(ru.ru_stime);
}

}  // namespace bench

#endif  // QM_BENCH_BENCH_CLOCK_H_
