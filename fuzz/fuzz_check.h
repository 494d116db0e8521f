// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer keeps the input that failed), and the fake platform made ready
// for a reader that the bytes drive.
#ifndef QM_FUZZ_FUZZ_CHECK_H_
#define QM_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#include "platform/fake_platform.h"
#include "run/run.h"

#define FUZZ_CHECK(cond)                                                          \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

namespace qm {

// A run on the fake platform with its line open; a wait that would pass the
// clock's limit of a virtual day throws, which libFuzzer reports.
struct FuzzRun {
  FuzzRun() {
    fake.time_limit = 86400;
    fake.OpenLine(LineSettings{});
  }
  FakePlatform fake;
  SharedBlock shared;
  Run run{fake, shared};
};

}  // namespace qm

#endif  // QM_FUZZ_FUZZ_CHECK_H_
