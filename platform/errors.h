// The program's numeric failure codes and the one form of error handling that
// every routine uses: a step runs under the handler the routine armed, and the
// handler decides from the code whether the step is tried again or skipped.
// Only the platform throws (PlatformError); the program's own logic never does.
#ifndef QM_PLATFORM_ERRORS_H_
#define QM_PLATFORM_ERRORS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace qm {

class LineTrace;

// Failure codes as stored files and handlers know them.
inline constexpr int16_t kErrIllegalCall = 5;
inline constexpr int16_t kErrSubscript = 9;        // subscript out of range
inline constexpr int16_t kErrBadFileNumber = 52;   // channel not open
inline constexpr int16_t kErrFileNotFound = 53;
inline constexpr int16_t kErrBadFileMode = 54;
inline constexpr int16_t kErrFileAlreadyOpen = 55;
inline constexpr int16_t kErrDeviceIO = 57;        // device input/output error
inline constexpr int16_t kErrDiskFull = 61;
inline constexpr int16_t kErrInputPastEnd = 62;
inline constexpr int16_t kErrBadRecordNumber = 63;
inline constexpr int16_t kErrBadFileName = 64;
inline constexpr int16_t kErrTooManyFiles = 67;
inline constexpr int16_t kErrDeviceUnavailable = 68;
inline constexpr int16_t kErrPermission = 70;
inline constexpr int16_t kErrWriteProtected = 71;  // read-only file system
inline constexpr int16_t kErrMedia = 72;
inline constexpr int16_t kErrPathNotFound = 76;

// A failure of the machine, with its code and a detail for the fatal report.
struct PlatformError {
  int16_t code;
  std::string detail;
};

// Thrown by RunStep when a failure arrives after failure handling was switched
// off; only the program's main routine catches it, to restore the terminal and
// report.
struct FatalStop {
  PlatformError error;
};

// A short name for a failure code ("device I/O error").
const char* ErrorName(int16_t code);

// Switched on once a handler counted more than kMaxCountedFailures failures.
struct ErrorState {
  bool handling_off = false;
  // Where each failure is written down, when the run is traced.
  LineTrace* trace = nullptr;
  // The failure a handler is deciding on, or decided on last: its detail
  // names the file and the system's reason, which the handlers' codes alone
  // cannot tell.
  PlatformError last_failure{0, ""};
};

inline constexpr int16_t kMaxCountedFailures = 100;
// A step that a handler repeats at once (a device error) is repeated at most
// this often in a row; then its failures count like any other.
inline constexpr int16_t kMaxImmediateRepeats = 20;

enum class Resume : int8_t {
  kRetry = 0,  // run the failed step again
  kNext = 1,   // skip it and go on with the next step
};

// An armed handler: gets the failure code and how often this step has been
// repeated already, and says how to go on.
using Handler = std::function<Resume(int16_t code, int16_t repeats)>;

// Counts a failure on counter; past kMaxCountedFailures, switches failure
// handling off so that the next failure stops the program.
void CountFailure(ErrorState& state, int16_t& counter);

// Writes a failure and how the run goes on into state.trace.
void TraceFailure(const ErrorState& state, const PlatformError& e, int16_t repeats, Resume how);

// Runs step under handler. Returns true when the step completed, false when it
// failed and the handler skipped it. Throws FatalStop when failure handling is
// off.
template <class Step>
bool RunStep(ErrorState& state, const Handler& handler, Step&& step) {
  for (int16_t repeats = 0;; ++repeats) {
    try {
      std::forward<Step>(step)();
      return true;
    } catch (const PlatformError& e) {
      if (state.handling_off) throw FatalStop{e};
      state.last_failure = e;
      const Resume how = handler(e.code, repeats);
      if (state.trace != nullptr) TraceFailure(state, e, repeats, how);
      if (how == Resume::kNext) return false;
    }
  }
}

// RunStep with code taking the code of each failure the handler is given, for
// the routines that must say afterwards which failure stopped them.
template <class Step>
bool RunStepNoting(ErrorState& state, const Handler& handler, int16_t& code, Step&& step) {
  const Handler noting = [&](int16_t failure, int16_t repeats) {
    code = failure;
    return handler(failure, repeats);
  };
  return RunStep(state, noting, std::forward<Step>(step));
}

}  // namespace qm

#endif  // QM_PLATFORM_ERRORS_H_
