// The line layout the quote-history and averages pages share, as the
// program's history reader takes it after each CR: the date in columns 1-8
// (mm/dd/yy; for a month mm/yy in 1-5), so that column 3 is "/"; then high,
// low and close in the 10 columns from 11, 21 and 31, each ending at the last
// column but one (19, 29, 39), and the volume in hundreds in the 10 from 41,
// ending at 50. A header holding "00/S" goes before the lines; a split
// notice ("REFLECTS A ...") may stand anywhere on the page.
#ifndef QM_HOST_HISTORY_LINES_H_
#define QM_HOST_HISTORY_LINES_H_

#include <string>
#include <string_view>

#include "host/market/market.h"

namespace qmhost {

// "DATE          HIGH       LOW     CLOSE   VOL 00/S"
std::string HistoryHeader();

// A day's (or a month's) line: date, then high, low, close and volume.
std::string HistoryLine(std::string_view date, const Bar& bar, int decimals);

// A market day the issue did not trade: the date and "NOT TRADED".
std::string NotTradedLine(std::string_view date);

// A weekday the exchange was closed: the date and "HOLIDAY", blank filled to
// the volume's end so that every field reads as no number.
std::string HolidayLine(std::string_view date);

// The split notice: " HISTORY REFLECTS A " + 13 characters telling the split
// + "SPLIT AS OF " + its day mm/dd/yy. Of the 13, the new shares end at the
// third and the old shares at the twelfth, the last is a blank: "  2 FOR    1
// " for 2 for 1, so that a reader taking the first number 11 characters
// after the "R" and the second 19 after it has new and old shares, and
// old / new is what prices before the day are multiplied by.
std::string SplitNotice(const Split& split);

}  // namespace qmhost

#endif  // QM_HOST_HISTORY_LINES_H_
