// Why the last call of a run did not get it logged on, in the words a user
// acts on: the modem's answer to the dial, or the step of the logon
// dialogue that failed and how. The dial and the dialogues note it as they
// fail; the run driver names the last one in the retrieval log and hands it
// back to the menu program (LogonError), so that a run that could not log on
// says whether the password, the number or the network is to blame.
#ifndef QM_LINE_CALL_FAILURE_H_
#define QM_LINE_CALL_FAILURE_H_

#include <cstdint>

#include "run/run.h"

namespace qm {

enum class CallFailure : int8_t {
  kNone = 0,
  kBusy = 1,             // the modem answered the dial "BUSY"
  kNoCarrier = 2,        // the modem answered the dial "NO CARRIER"
  kNoAnswer = 3,         // nothing answered the dial in time
  kNetworkSilent = 4,    // the network never gave its prompt
  kNetworkRefused = 5,   // the network (or the service's name prompt) asked again
  kServiceSilent = 6,    // the service never answered the name or the password
  kPasswordRefused = 7,  // the service asked for the password again, three times
  kCarrierLost = 8,      // "NO CARRIER" during the logon
  kEsc = 9,              // Esc pressed during the logon
};

// The words for a failure: "busy", "no carrier", "no answer", "no answer from
// the network", "network refused", "no answer from the service", "password
// not accepted", "carrier lost during the logon", "<Esc> pressed"; "" for
// kNone.
const char* CallFailureText(CallFailure failure);

// What the run keeps: the last failure noted.
struct CallFailures {
  CallFailure last = CallFailure::kNone;
};

// Notes failure as the run's last.
inline void NoteCallFailure(Run& run, CallFailure failure) {
  run.State<CallFailures>().last = failure;
}

// The last failure noted in the run, kNone when none was.
inline CallFailure LastCallFailure(Run& run) { return run.State<CallFailures>().last; }

}  // namespace qm

#endif  // QM_LINE_CALL_FAILURE_H_
