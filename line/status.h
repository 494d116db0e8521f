// The on-line screen: the status box at rows 20-25 with its numbered messages,
// and the line window at rows 3-17 where what the line brings scrolls by.
#ifndef QM_LINE_STATUS_H_
#define QM_LINE_STATUS_H_

#include <cstdint>

#include "run/run.h"

namespace qm {

// The status box's messages by number; status.cc holds each one's text.
inline constexpr int16_t kStatusBox = 0;               // the empty box
inline constexpr int16_t kStatusManualLogon = 100;
inline constexpr int16_t kStatusManualDial = 102;
inline constexpr int16_t kStatusSelectNumber = 103;
inline constexpr int16_t kStatusCannotOpenLine = 300;
inline constexpr int16_t kStatusInterrupted = 301;
inline constexpr int16_t kStatusNoAnswer = 302;        // asks D/R
inline constexpr int16_t kStatusLogonFailedAsk = 304;  // asks D/R
inline constexpr int16_t kStatusDialing = 305;
inline constexpr int16_t kStatusResetting = 306;
inline constexpr int16_t kStatusWaitingForCarrier = 307;
inline constexpr int16_t kStatusHangingUp = 308;
inline constexpr int16_t kStatusLogonFailed = 400;
inline constexpr int16_t kStatusPasswordRefused = 402;
inline constexpr int16_t kStatusTymnet = 500;
inline constexpr int16_t kStatusQuenmarke = 501;
inline constexpr int16_t kStatusPasswordSent = 502;
inline constexpr int16_t kStatusTymnetLoggedOn = 503;
inline constexpr int16_t kStatusTelenet = 520;
inline constexpr int16_t kStatusTelenetReached = 521;
inline constexpr int16_t kStatusTelenetLoggedOn = 522;

// Modes of SetLineWindow.
inline constexpr int16_t kWindowWholeArea = 0;  // rows 2-18, cleared
inline constexpr int16_t kWindowFresh = -1;     // rules, rows 3-17 cleared
inline constexpr int16_t kWindowKeep = 1;       // rows 3-17 as they are

// The cursor ShowStatus remembered at its last call; codes 500-522 put it
// back there.
struct StatusCursor {
  int16_t row = 1;
  int16_t col = 1;
};

// Code 0 draws the empty box; any other code blanks rows 21-24 from column 9
// and writes that code's message (unknown codes only blank). Remembers the
// cursor in the run's StatusCursor.
void ShowStatus(Run& run, int16_t code);

// Mode 0: window rows 2-18, cleared. Mode -1: rules at rows 2 and 18, window
// rows 3-17, cleared, cursor shown at (3, 1). Other modes: window rows 3-17.
void SetLineWindow(Run& run, int16_t mode);

}  // namespace qm

#endif  // QM_LINE_STATUS_H_
