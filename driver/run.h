// The context every routine of a run works in: the platform, the shared block
// and the few values that the routines of one subsystem share across calls
// (failure counters, the status box's remembered cursor). One Run lives for
// one run of the program.
#ifndef QM_DRIVER_RUN_H_
#define QM_DRIVER_RUN_H_

#include <cstdint>
#include <string>

#include "driver/shared_block.h"
#include "platform/errors.h"
#include "platform/platform.h"

namespace qm {

struct Run {
  Run(Platform& platform, SharedBlock& shared) : p(platform), shared(shared) {}

  Platform& p;
  SharedBlock& shared;

  // Failures counted by the run driver's main handler.
  int16_t main_errors = 0;
  // Failures counted by the communications handlers, the communications
  // failure flag and the saved-error code of the retrieval tasks.
  int16_t comm_errors = 0;
  int16_t comm_fail_flag = 0;
  int16_t saved_error = 0;
  // Failures counted by the logon dialogues' handler.
  int16_t logon_errors = 0;

  // The cursor that ShowStatus remembered at its last call.
  int16_t status_row = 1;
  int16_t status_col = 1;
};

// The run driver's main handler, also armed by ManualSession: counts the
// failure on run.main_errors and goes on with the next step.
Handler MainErrorHandler(Run& run);

}  // namespace qm

#endif  // QM_DRIVER_RUN_H_
