// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer keeps the input that failed), and the fake platform made ready
// for a reader that the bytes drive.
#ifndef QM_FUZZ_FUZZ_CHECK_H_
#define QM_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                          \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

#endif  // QM_FUZZ_FUZZ_CHECK_H_
