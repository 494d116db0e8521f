/*
 * Builds a failure handler that borrows the run, which must outlive it.
 */
#include "run/run.h"

namespace qm {

Handler MainErrorHandler(Run& run) {
  return [&run](int16_t /*code*/, int16_t /*repeats*/) {
    CountFailure(run.p.errors, run.main_errors);
    return Resume::kNext;
  };
}

}  // namespace qm
