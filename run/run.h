// The context every routine of a run works in: the platform and the shared
// block. It sits below every subsystem, so that each can be handed the run
// without knowing the others. A subsystem that keeps something across its
// calls for the length of a run (a failure counter, the status box's
// remembered cursor) defines its own record for it and keeps it in the run
// with State<T>(); no other subsystem names that record.
#ifndef QM_RUN_RUN_H_
#define QM_RUN_RUN_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"
#include "run/shared_block.h"

namespace qm {

struct Run {
  Run(Platform& platform, SharedBlock& shared) : p(platform), shared(shared) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Platform& p;
  SharedBlock& shared;

  // Failures counted by the run's main handler (MainErrorHandler).
  int16_t main_errors = 0;

  // The record of type T that this run keeps for the subsystem that defines
  // T, made with T's defaults at the first call and kept until the run ends.
  template <class T>
  T& State() {
    static const char tag = 0;
    for (auto& [key, state] : states_) {
      if (key == &tag) return *static_cast<T*>(state.get());
    }
    auto made = std::make_shared<T>();
    T& ref = *made;
    states_.emplace_back(&tag, std::move(made));
    return ref;
  }

 private:
  std::vector<std::pair<const char*, std::shared_ptr<void>>> states_;
};

// The run's main handler, armed by the run driver and again by the manual
// session: counts the failure on run.main_errors and goes on with the next
// step.
Handler MainErrorHandler(Run& run);

}  // namespace qm

#endif  // QM_RUN_RUN_H_
