// The on-line screen: the status box at rows 20-25 with its numbered messages,
// and the line window at rows 3-17 where what the line brings scrolls by.
#ifndef QM_LINE_STATUS_H_
#define QM_LINE_STATUS_H_

#include <cstdint>

#include "driver/run.h"

namespace qm {

// Code 0 draws the empty box; any other code blanks rows 21-24 from column 9
// and writes that code's message (unknown codes only blank). Remembers the
// cursor in run.status_row/status_col; codes 500-522 put it back there.
void ShowStatus(Run& run, int16_t code);

// Mode 0: window rows 2-18, cleared. Mode -1: rules at rows 2 and 18, window
// rows 3-17, cleared, cursor shown at (3, 1). Other modes: window rows 3-17.
void SetLineWindow(Run& run, int16_t mode);

}  // namespace qm

#endif  // QM_LINE_STATUS_H_
