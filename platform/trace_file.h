// The line trace's file on the real machine: QMLINK_TRACE names a file that
// each run appends its trace to, private to its owner, every line written
// through at once so that a run that is killed leaves its trace whole.
#ifndef QM_PLATFORM_TRACE_FILE_H_
#define QM_PLATFORM_TRACE_FILE_H_

#include <cstdio>
#include <memory>
#include <string>

#include "platform/line_trace.h"
#include "platform/platform.h"

namespace qm {

class TraceFile {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile();

  // Opens path for appending and attaches a trace of p to it, its header
  // naming about. Returns false with the system's reason in error.
  [[nodiscard]] bool Open(const std::string& path, Platform& p, const std::string& about,
                          std::string& error);
  [[nodiscard]] LineTrace* trace() const { return trace_.get(); }

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<LineTrace> trace_;
  Platform* platform_ = nullptr;
};

}  // namespace qm

#endif  // QM_PLATFORM_TRACE_FILE_H_
