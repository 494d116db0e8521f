// What a task hands back to the run driver, and the markers the hand-back and
// the notes text are spelled with. Each task returns a TaskResult; the run
// driver alone turns it into the TaskRecord the menu program receives.
#ifndef QM_RUN_TASK_RESULT_H_
#define QM_RUN_TASK_RESULT_H_

#include <string>
#include <string_view>

namespace qm {

// The first character of a task record after the task when the carrier was
// lost: the line is closed without the disconnect command.
inline constexpr char kLineLostMark = 'h';
// The notes text of a retrieval that failed as a whole: this mark, then one
// message.
inline constexpr std::string_view kProblemMark = "xx";
// Put after the first 9 characters of a quote task's record when it is handed
// back, telling the menu program that quotes.dat was written.
inline constexpr std::string_view kUpdatedMark = "updat";
// AbortMark's value when the user abandoned the run on the notes screen.
inline constexpr std::string_view kAbortMark = "abort";

struct TaskResult {
  bool line_lost = false;  // the carrier was lost: no "DISC" on the dead line
  std::string notes;       // the notes text; empty when nothing went wrong
  std::string hand_back;   // TaskRecord as the menu program is to receive it
};

}  // namespace qm

#endif  // QM_RUN_TASK_RESULT_H_
