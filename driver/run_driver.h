// The program's one main routine: dial choice, line set-up, dialling and
// logon, the task chosen by the task record's first letter, disconnection, the
// notes or the closing message, and the hand-back. Every way through a run
// ends in the hand-back; RunDriver then returns and the caller writes the
// shared block back and passes control to the menu program.
#ifndef QM_DRIVER_RUN_DRIVER_H_
#define QM_DRIVER_RUN_DRIVER_H_

#include <string>

#include "run/run.h"

namespace qm {

// Runs one run on run.p with run.shared as received; leaves run.shared as it
// is to be handed back. An automated run never calls for ever: it calls each
// phone entry at most three times in all (unanswered dials and failed logons
// together), the two by turns and told apart by their place, not their value
// (equal entries are still two entries), then ends as a run that could not
// log on, with AutoRunCount lowered by 4 and a timed line in autolog.dat
// that names why the last call failed. LastReply is saved after the first
// modem reset only, so that the menu program gets its own value back after
// a redial. RunOutcome, LineError, LogonError and RunNotes are emptied at
// the start and tell of this run only; an automated run that a stop signal
// ends before a task logged its notes leaves a timed "Run stopped." line
// naming the signal.
void RunDriver(Run& run);

// The serial line's open text for a port and a baud code.
std::string OpenTextFor(const std::string& com_port, const std::string& baud_code);

}  // namespace qm

#endif  // QM_DRIVER_RUN_DRIVER_H_
