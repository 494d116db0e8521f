// The chart of a ChartSeries as text, for a quick look in a terminal (over
// ssh, say): the title and notes lines, the prices drawn in braille dots (a
// character holds 2 x 4 of them: each bar a column of dots from its low to
// its high, the close a dot to its right where there is room), or in plain
// ASCII ("|" the bar, "+" its close); the volume and the open interest in
// block characters (ASCII "#" and "."); a row of marks under the prices (a
// split "S", a period without a record "░", ASCII "x"); the date axis and
// its labels. Columns that hold more periods than they can show draw the
// highest high and the lowest low of them.
#ifndef QM_HUB_TEXT_CHART_H_
#define QM_HUB_TEXT_CHART_H_

#include <string>

#include "hub/chart_data.h"

namespace hub {

inline constexpr int kTextChartMinWidth = 80;

struct TextChartLook {
  int width = kTextChartMinWidth;  // columns; fewer than kTextChartMinWidth read as it
  int price_rows = 16;
  bool ascii = false;
  bool log = false;
};

// The chart as lines ended by "\n", none longer than look.width
// characters (a braille or block character counts one).
std::string TextChart(const ChartSeries& series, const TextChartLook& look);

// The width of the terminal on descriptor fd, else the COLUMNS variable,
// else kTextChartMinWidth; never below kTextChartMinWidth.
int TerminalWidth(int fd);

}  // namespace hub

#endif  // QM_HUB_TEXT_CHART_H_
