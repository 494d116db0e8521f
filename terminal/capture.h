// The terminal session's capture file: which file the task record names,
// whether that name is safe to create, and how a page is copied into the
// file (channel 1, open for the whole session). A full disk ends saving for
// the rest of the session; other failures only skip the write that failed.
#ifndef QM_TERMINAL_CAPTURE_H_
#define QM_TERMINAL_CAPTURE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.h"
#include "platform/errors.h"

namespace qm {

// Save modes.
inline constexpr int16_t kSaveNone = 0;
inline constexpr int16_t kSaveAuto = 1;   // every page
inline constexpr int16_t kSaveOnKey = 2;  // the page on the screen, on <Alt>S

// The save mode that the task record's second character asks for: "1" and
// "2" as above, anything else (or nothing) kSaveNone.
int16_t RequestedSaveMode(std::string_view task_record);

// What a task record's capture file name is when the user wants none.
inline constexpr std::string_view kNoCaptureName = "NONE.";

// The capture file name of a task record: from its third character, trailing
// blanks removed; empty when the record is shorter.
std::string CaptureName(std::string_view task_record);

// Whether name is one plain file name, so that the file lands in the current
// folder: printable ASCII without blanks, no "/" or "\", and not "." or "..".
bool IsSafeCaptureName(std::string_view name);

// The handler the session arms: on a full disk (error 61) it says so at rows
// 24 and 25, waits for a key, blanks 40 columns of row 25 and sets save_mode
// to kSaveNone. Every failure, 61 included, skips the failing step. Holds
// run and save_mode by reference.
Handler CaptureDiskFullHandler(Run& run, int16_t& save_mode);

// Appends page to the capture file on channel 1 unless save_mode is
// kSaveNone: characters of code 30 and above as they are (the page mark
// separates the pages in the file), CR as a line end (CR LF), other control
// characters left out. Writes run under handler; when a write leaves
// save_mode at kSaveNone, the file is closed and the rest of the page dropped.
void SavePage(Run& run, const Handler& handler, int16_t& save_mode, std::string_view page);

}  // namespace qm

#endif  // QM_TERMINAL_CAPTURE_H_
