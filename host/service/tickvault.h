// The Tickvault historical database "//TICKVAULT" and its menu dialogue: the
// opening menu ("... FOR DETAILS:"), "2" for the price reports, the period
// ("Daily, Weekly or Monthly"), the range ("... End Date ...": a start date or
// a count, then the end date, "1,12/22/26" for that day alone), then one
// issue at a time at "Enter Issue: ". A report page has a header holding
// "Cls/Bid", a rule, then one line per period, newest first: the date in
// columns 1-8, the volume in shares ending at column 25, high at 39, low at
// 53, close at 67 (a reader takes 15-25, 28-41, 42-55 and 56-67). A daily
// report lists a halted day as "NOT TRADED", a day without its close as
// "NA" in every field, and the exchange's weekday holidays between its days
// as "HOLIDAY". Weeks (from Monday) and months are whole, dated by their last
// market day; one that runs on past the range's end or today is dated by its
// last day so far with "*" in column 9. Refusals: "... not found." (RETURN
// then brings the issue prompt back), "... Invalid issue symbol.", "...
// invalid ..." for a kind it keeps no history of (an average code past 113,
// a futures contract), "No pricing available ...". An empty line steps back
// one prompt; "/T" returns to the menu anywhere; "/SCROLL" sends long
// reports without pauses.
#ifndef QM_HOST_TICKVAULT_H_
#define QM_HOST_TICKVAULT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"

namespace qmhost {

enum class TickvaultStep : int8_t {
  kMenu,      // the opening menu, "... FOR DETAILS:"
  kPeriod,    // "Daily, Weekly or Monthly ..."
  kRange,     // "... End Date ..."
  kIssue,     // "Enter Issue: "
  kNotFound,  // after "not found": RETURN brings the issue prompt back
};

// Where a caller stands in the Tickvault dialogue, and the report it set up.
struct TickvaultSession {
  TickvaultStep tickvault = TickvaultStep::kMenu;
  char period = 'D';          // D, W or M
  int32_t range_first = 0;    // a day (see market_days.h), when range_count is 0
  int32_t range_last = 0;
  int32_t range_count = 0;    // periods back from range_last; 0: from range_first
  bool scroll = false;        // "/SCROLL": every page at once, no RETURN between
};

// Lines of prices on one report page; a longer report is sent a page at a
// time (or all at once after "/SCROLL").
inline constexpr size_t kTickvaultLinesPerPage = 40;

// The answer to "//TICKVAULT" (and "/T"): the menu. Sets the dialogue to it.
std::string TickvaultOpening(TickvaultSession& session);

// The prompt of the step the dialogue is at.
std::string TickvaultPrompt(const TickvaultSession& session);

// The answer to one line typed in Tickvault, as pages to send one after the
// other (the last ends with the prompt of the step the dialogue is then at).
std::vector<std::string> TickvaultAnswer(const Market& market, Day today,
                                         TickvaultSession& session, std::string_view line);

}  // namespace qmhost

#endif  // QM_HOST_TICKVAULT_H_
