// The terminal session of task "T": once logged on, the user types requests
// to the service and reads its replies page by page (service_page.h), and
// the pages can be copied into a capture file (capture.h), every page or the
// one on the screen at <Alt>S. The run driver disconnects afterwards.
#ifndef QM_TERMINAL_TERMINAL_SESSION_H_
#define QM_TERMINAL_TERMINAL_SESSION_H_

#include <cstdint>

#include "run/run.h"
#include "run/task_result.h"

namespace qm {

// Pages longer than this many characters are cut. A third of the 64 KiB of
// text space the package's programs were made for: it keeps a page whole in
// that space three times over (the page, what follows it, the text being
// shown), is far beyond a screenful, and stays well within 16 bits and above
// the 80 characters of one line that a cut needs.
inline constexpr int16_t kPageLimit = 21845;

// Runs the session on the open line until the user presses Esc at the
// request prompt, requests "DISC", or answers "Y" to the disconnect question
// that Esc during a reply brings; ends at once when key input has ended.
// Reads shared TaskRecord ("T", a save-mode digit, then the capture file name
// or "NONE."), LastReply (shown as the first page when it names the service),
// Cr and BackColor. The capture file is created in the current folder; a
// name that is not one plain file name (capture.h) is refused, and the
// session then runs without saving, as when the file cannot be opened; the
// user is told when saving was asked for. Leaves channel 1 closed and the
// scrolling window on the whole screen, and never sends "DISC" itself. Hands
// back an empty record and no notes: the session reports on the screen.
TaskResult TerminalSession(Run& run);

}  // namespace qm

#endif  // QM_TERMINAL_TERMINAL_SESSION_H_
