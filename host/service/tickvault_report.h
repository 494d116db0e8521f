// The price reports of the Tickvault database (tickvault.h): which issue a
// symbol names, and the pages of an issue's report for the period and range
// the dialogue set up. A page is a title, the header holding "Cls/Bid", a
// rule, then up to kTickvaultLinesPerPage lines, newest first, each blank
// filled to column 67: the date in columns 1-8, the volume in shares ending
// at 25, high at 39, low at 53, close at 67; "NOT TRADED", "NA" and "HOLIDAY"
// lines for days without prices, and "*" in column 9 for a week or month
// that runs on past the range's end or today.
#ifndef QM_HOST_TICKVAULT_REPORT_H_
#define QM_HOST_TICKVAULT_REPORT_H_

#include <string>
#include <vector>

#include "host/market/market.h"
#include "host/service/tickvault.h"

namespace qmhost {

// The issue a Tickvault symbol names: "-" options, "#" treasury issues, "/"
// bonds, "SYM.I" cash indexes, 110 to 113 the averages, else a stock (or,
// when the market lists no such stock, a fund of that symbol: Report does).
Issue TickvaultIssue(const std::string& symbol);

// The report's pages, each ended by an empty line (the caller adds what
// follows: the way to the next page, or the issue prompt); none when the
// issue has no prices in the range. symbol is shown in the title.
std::vector<std::string> TickvaultReportPages(const Market& market, const Issue& issue,
                                              const std::string& symbol, const TickvaultSession& s,
                                              Day today);

}  // namespace qmhost

#endif  // QM_HOST_TICKVAULT_REPORT_H_
