// The first screen of every run: the two phone entries with their networks,
// and the choice of the one to dial (made without asking in an automated run).
#ifndef QM_LINE_DIAL_MENU_H_
#define QM_LINE_DIAL_MENU_H_

#include <string>

#include "run/run.h"

namespace qm {

// entry: the entry dialled before (empty at first); on return the entry to
// dial, or EscKey to return to the menu program.
void DialMenu(Run& run, std::string& entry);

// Writes the entry's network label and number, then ends the screen line.
void ShowNetworkLabel(Run& run, const std::string& entry);

}  // namespace qm

#endif  // QM_LINE_DIAL_MENU_H_
