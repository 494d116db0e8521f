/*
 * Builds the progress line told after an issue of a history run, from counts, padded name and
 * period letter.
 */
#include "notes/progress.h"

namespace qm {

std::string PeriodWord(char period) {
  switch (period) {
    case 'D': return "daily";
    case 'W': return "weekly";
    case 'M': return "monthly";
    default: return std::string(1, period);
  }
}

void TellHistoryProgress(Platform& p, int32_t done, int32_t total, std::string_view name,
                         char period) {
  // For a name that is empty or all blanks the search gives npos, and end + 1 would wrap to 0.
  const size_t end = name.find_last_not_of(' ');
  const std::string_view trimmed = end == std::string_view::npos ? "" : name.substr(0, end + 1);
  TellUser(p, Notice::kProgress,
           "qmlink: history " + std::to_string(done) + " of " + std::to_string(total) + ", " +
               std::string(trimmed) + " " + PeriodWord(period));
}

}  // namespace qm
