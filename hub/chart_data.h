// What a chart of an issue's price history shows, worked out before anything
// is drawn: the periods of its range as slots along the date axis (every
// trading day, week or month, whether the file holds a record for it or
// not, so that a gap stays a gap and is never bridged), the splits the
// retrieval notes or the prices show, the title, and the round-number price
// ticks and date ticks that fit the room there is. Pure: the picture
// (chart_render.h) and the terminal's chart (text_chart.h) both draw from it.
#ifndef QM_HUB_CHART_DATA_H_
#define QM_HUB_CHART_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "hub/history_view.h"
#include "platform/price_history.h"

namespace hub {

// One place on the date axis: a trading day, a Monday-to-Sunday week or a
// calendar month that has a trading day (or a record: a futures market may
// trade on a day the exchange's calendar closes).
struct ChartSlot {
  int16_t first_day = 0, last_day = 0;  // the calendar days it stands for
  int16_t day = 0;     // the day its record is (or would be) stored under
  int32_t record = -1;  // its first record in ChartSeries::records; -1 for none
};

// Slots first to last (indices) for which the file holds no record.
struct ChartGap {
  int32_t first = 0, last = 0;
};

// A split on the chart: the first slot in the new terms.
struct ChartSplit {
  int32_t slot = 0;
  int16_t day = 0;    // the split's day (noted), or the first record's in the new terms
  int new_shares = 0, old_shares = 0;  // "2 FOR 1": 2 and 1
  bool noted = false;  // named by the retrieval notes; otherwise read from the prices
};

// Which fields the issue's record layout holds.
struct ChartFields {
  bool open = false, high = false, low = false, close = false, volume = false,
       open_interest = false;
};

struct ChartSeries {
  std::string name, symbol;  // trailing blanks removed
  char type = ' ', period = 'D';
  ChartFields fields;
  std::vector<qm::PriceRecord> records;  // those of the range, ascending by day
  std::vector<int32_t> record_slot;      // the slot of each record
  std::vector<ChartSlot> slots;
  std::vector<ChartGap> gaps;
  std::vector<ChartSplit> splits;
};

// A split the retrieval notes name: "split 2 FOR    1 04/14/25".
struct NotedSplit {
  int16_t day = 0;
  int new_shares = 0, old_shares = 0;
};

// The split notes on the issue named name of type letter type in the text of
// a retrieval log (autolog.dat): entries whose key is the issue's for any
// period (name, "_", the period letter, the type letter, cut to 10
// characters), each split once, in the log's order. Whichever run noted a
// split, it happened. An unreadable note is passed over.
std::vector<NotedSplit> NotedSplits(const std::string& log, const std::string& name, char type);

// The series of h's records whose days lie from from to to (kNoDay: from the
// first record, to the last): the slots of every trading period of the
// range, the gaps among them, the noted splits that fall within it and, for
// shares (types S, M and W), those the prices show (a record whose close
// stands to the one before it as a split's terms would, 2:1, 3:2, 1:10 and
// the like, its whole bar beyond the last one's, and the closes before and
// after in line with it), a split that both show once, as noted. A record dated 0 is left out. False with error
// when no record lies in the range.
[[nodiscard]] bool BuildChartSeries(const IssueHistory& h, int16_t from, int16_t to,
                                    const std::vector<NotedSplit>& noted, ChartSeries& series,
                                    std::string& error);

// "daily", "weekly", "monthly".
const char* PeriodWord(char period);
// "stock", "fund", ... for a type letter; "type ?" for another.
std::string TypeWord(char type);

// The title line: name, service symbol, type, period, range, record count:
// "IBM · IBM · stock (S) · daily · 2025-12-30 to 2026-12-21 · 252 records".
// ascii writes "-" for the dots.
std::string ChartTitle(const ChartSeries& s, bool ascii = false);
// The line under it: splits and gaps ("split 2:1 on 2025-04-14 (noted) · 1 gap
// of 3 trading days: 2026-03-02 to 2026-03-04"), and the scale when log; ""
// when there is nothing to tell. A list too long is cut after a few with "and
// N more".
std::string ChartNotesLine(const ChartSeries& s, bool log, bool ascii = false);

// A volume or an open interest in a few characters: 950, 12k, 3.5M, 1.2G.
std::string CountText(double value);

// A range of values along an axis: prices (linear or logarithmic), or a
// volume or open interest from 0.
struct Scale {
  double low = 0, high = 1;
  bool log = false;
  // 0 at low, 1 at high (outside for values beyond them). A log scale reads
  // a value of 0 or less as low.
  double Position(double value) const;
};

// The price scale of the series: from the lowest to the highest price (a
// little room at both ends), logarithmic when log. Prices of 0 or less (no
// price, a day not traded) are not counted. A series without a price gives
// 0 to 1.
Scale PriceScale(const ChartSeries& s, bool log);
// 0 to the highest volume (open_interest false) or open interest of the
// series, with room above; 0 to 1 when there is none.
Scale CountScale(const ChartSeries& s, bool open_interest);

struct ValueTick {
  double value = 0;
  std::string label;
};

// Ticks at round values (1, 2, 2.5 or 5 times a power of ten apart; on a
// log scale spanning more than a factor of 10, 1-2-5 or the powers of ten)
// within the scale, as many as fit length units with spacing units between
// neighbours. Price labels carry the decimals their step needs; counts (a
// linear scale from 0 with counts true) are written 950, 12k, 3.5M.
std::vector<ValueTick> ValueTicks(const Scale& scale, double length, double spacing,
                                  bool counts = false);

// A tick on the date axis: at the slot where a month (a day, a week, a
// quarter, a year) begins. minor ticks carry the finer label ("Mar", "14",
// "2026"); major ones the coarser one on the second row ("Mar 2026", "2026"),
// also at the first slot when no major tick comes near it.
struct DateTick {
  int32_t slot = 0;
  std::string label;
  bool major = false;
  bool centred = false;  // a day's label, under its bar rather than after its start
};

// The ticks that fit slot_width units per slot with labels char_width units
// a character wide: the finest of days, weeks, months, quarters, years and
// 2, 5, 10 or 20 years whose labels keep a gap of two characters, labels
// that would still touch the one before them dropped. Readable from a few
// days to 30 years and more.
std::vector<DateTick> DateTicks(const ChartSeries& s, double slot_width, double char_width);

}  // namespace hub

#endif  // QM_HUB_CHART_DATA_H_
