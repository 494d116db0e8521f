/*
 * Gives error codes their wording for the trace and keeps the failure counts that decide when
 * error handling ends. Both the count and the switch-off live in objects passed in by the caller.
 */
#include "platform/errors.h"

#include "platform/line_trace.h"

namespace qm {

const char* ErrorName(int16_t code) {
  switch (code) {
    case kErrIllegalCall: return "illegal function call";
    case kErrSubscript: return "subscript out of range";
    case kErrBadFileNumber: return "bad file number";
    case kErrFileNotFound: return "file not found";
    case kErrBadFileMode: return "bad file mode";
    case kErrFileAlreadyOpen: return "file already open";
    case kErrDeviceIO: return "device I/O error";
    case kErrDiskFull: return "disk full";
    case kErrInputPastEnd: return "input past end of file";
    case kErrBadRecordNumber: return "bad record number";
    case kErrBadFileName: return "bad file name";
    case kErrTooManyFiles: return "too many files";
    case kErrDeviceUnavailable: return "device unavailable";
    case kErrPermission: return "permission denied";
    case kErrWriteProtected: return "disk write-protected";
    case kErrMedia: return "disk-media error";
    case kErrPathNotFound: return "path not found";
    // Unlisted codes get a general word, so the result is never null.
    default: return "failure";
  }
}

void CountFailure(ErrorState& state, int16_t& counter) {
  // Stops at 32767 rather than wrapping to a negative count, which would fall below the limit
  // again.
  if (counter < INT16_MAX) ++counter;
  // Failure number kMaxCountedFailures is still tolerated; the one after it turns handling off,
  // and nothing here turns it back on.
  if (counter > kMaxCountedFailures) state.handling_off = true;
  if (state.trace != nullptr) state.trace->Counted(counter, kMaxCountedFailures);
}

void TraceFailure(const ErrorState& state, const PlatformError& e, int16_t repeats, Resume how) {
  // Needs a non-null state.trace, which CountFailure does not.
  state.trace->Failure(e.code, ErrorName(e.code), e.detail, repeats, how == Resume::kRetry);
}

}  // namespace qm
