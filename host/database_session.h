// Where a caller stands inside the service's databases beyond the database's
// name: the step of the Tickvault dialogue with the report it set up, and the
// pages of a long answer still waiting for the caller's RETURN. Kept in the
// service's session record and changed only by the database handlers.
#ifndef QM_HOST_DATABASE_SESSION_H_
#define QM_HOST_DATABASE_SESSION_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qmhost {

enum class TickvaultStep : int8_t {
  kMenu,      // the opening menu, "... FOR DETAILS:"
  kPeriod,    // "Daily, Weekly or Monthly ..."
  kRange,     // "... End Date ..."
  kIssue,     // "Enter Issue: "
  kNotFound,  // after "not found": RETURN brings the issue prompt back
};

struct DatabaseSession {
  TickvaultStep tickvault = TickvaultStep::kMenu;
  char period = 'D';          // D, W or M
  int32_t range_first = 0;    // a day (see market_days.h), when range_count is 0
  int32_t range_last = 0;
  int32_t range_count = 0;    // periods back from range_last; 0: from range_first
  bool scroll = false;        // "/SCROLL": every page at once, no RETURN between
  std::vector<std::string> more;  // pages still to send, one per RETURN
  size_t next_more = 0;
};

}  // namespace qmhost

#endif  // QM_HOST_DATABASE_SESSION_H_
