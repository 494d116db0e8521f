/*
 * Pins what the chart's data functions return, with small price histories built in memory and no
 * file read. Day, Bar, History and Daily make an IssueHistory, Build runs BuildChartSeries on it,
 * and the tests then look at slots, gaps and splits or hand the series on to ChartTitle,
 * ChartNotesLine and DateTicks. NotedSplits, ValueTicks and CountText take plain values and are
 * tested directly. Most tests walk a table of named cases, and the name is streamed into each
 * failure so that the row at fault can be told.
 */
#include "hub/chart_data.h"

#include <gtest/gtest.h>

#include "platform/dates.h"
#include "platform/market_calendar.h"

namespace hub {
namespace {

// The dates are text as month/day/two-digit year. The thirty-year cases need 96 to be read as 1996
// and 26 as 2026, or their range would run backwards.
int16_t Day(const char* date) { return qm::DateToDay(date); }

// The bar reaches spread to either side of the close. That width matters to the split tests: 102
// then 51 gives bars of 101 to 103 and 50 to 52, which do not overlap, as a split read from the
// prices requires.
qm::PriceRecord Bar(int16_t day, float close, float spread = 1) {
  qm::PriceRecord r;
  r.day = day;
  r.close = close;
  r.high = close + spread;
  r.low = close - spread;
  r.volume = 1000;
  return r;
}

// Name and symbol are padded with blanks, so the titles and messages expected below also show that
// the padding is removed. record_count is 16 bits wide; the longest history here, 31 years of
// trading days, stays under 8,000 records.
IssueHistory History(char period, const std::vector<qm::PriceRecord>& records, char type = 'S',
                     char field_code = '4') {
  IssueHistory h;
  h.issue.name = "IBM     ";
  h.issue.symbol = "IBM       ";
  h.issue.type = type;
  h.issue.period = period;
  h.issue.field_code = field_code;
  h.issue.record_count = static_cast<int16_t>(records.size());
  // The path turns up in the message for a history without records, so period 'M' has to give
  // history/IBM.SQM. The S in it stays the same whatever type is passed.
  h.path = "history/IBM.SQ" + std::string(1, period);
  h.records = records;
  return h;
}

// A record on every trading day from first to last, but for the days of
// missing.
std::vector<qm::PriceRecord> Daily(const char* first, const char* last,
                                   const std::vector<const char*>& missing = {}) {
  std::vector<qm::PriceRecord> out;
  // The counter is wider than a day number, so it can step past the last day without overflowing
  // even if that is the highest a day can be.
  for (int32_t d = Day(first); d <= Day(last); ++d) {
    if (qm::IsMarketClosed(static_cast<int16_t>(d)) != 0) continue;
    bool skip = false;
    for (const char* m : missing) skip = skip || Day(m) == d;
    // The closes run from 100 to 106 and no further, so no step between two days comes near the
    // terms of a split. Tests that expect no splits from a plain Daily history rely on this.
    if (!skip) out.push_back(Bar(static_cast<int16_t>(d), 100 + static_cast<float>(d % 7)));
  }
  return out;
}

// Leaving from and to out takes the whole history. A failed build is reported with its error text
// but does not stop the test, since gtest's ASSERT macros cannot be used in a function that
// returns a value; the caller then goes on with whatever series holds.
ChartSeries Build(const IssueHistory& h, int16_t from = qm::kNoDay, int16_t to = qm::kNoDay,
                  const std::vector<NotedSplit>& noted = {}) {
  ChartSeries s;
  std::string error;
  EXPECT_TRUE(BuildChartSeries(h, from, to, noted, s, error)) << error;
  return s;
}

// Every trading period of the range has its slot, whether a record is there
// or not, so that a period the file lacks stays a gap; a weekend or a
// holiday is no slot and no gap.
TEST(ChartDataTest, SlotsAreTheTradingPeriodsAndGapsTheEmptyOnes) {
  struct Case {
    const char* name;
    IssueHistory history;
    int16_t from, to;
    size_t slots;
    // First and last slot of each gap, both included. In "two days running" the gap {3, 4} is
    // Wednesday 11/25 and Friday 11/27: Thanksgiving between them has no slot, so the two are
    // neighbours and make one gap.
    std::vector<std::pair<int32_t, int32_t>> gaps;
    std::vector<const char*> gap_days;  // the days the gaps' first slots stand for
  };
  // 11/26/26 is Thanksgiving: the market is closed, the file rightly has nothing.
  const std::vector<qm::PriceRecord> weekly = {
      Bar(Day("11/06/26"), 10), Bar(Day("11/13/26"), 11), Bar(Day("11/27/26"), 12),
      Bar(Day("12/04/26"), 13)};
  const std::vector<qm::PriceRecord> monthly = {
      Bar(Day("01/30/26"), 10), Bar(Day("02/27/26"), 11), Bar(Day("04/30/26"), 12),
      Bar(Day("05/29/26"), 13)};
  // A 0 for from or to leaves that end open. In "the range before the file" only from is set:
  // 11/16 to 11/19 add four empty slots in front of the file's ten, hence 14 slots and the gap {0,
  // 3}.
  const Case cases[] = {
      {"daily, every day there", History('D', Daily("11/20/26", "12/04/26")), 0, 0, 10, {}, {}},
      {"daily, one day missing", History('D', Daily("11/20/26", "12/04/26", {"12/01/26"})), 0, 0,
       10, {{6, 6}}, {"12/01/26"}},
      {"daily, two days running", History('D', Daily("11/20/26", "12/04/26", {"11/25/26", "11/27/26"})),
       0, 0, 10, {{3, 4}}, {"11/25/26"}},
      {"daily, the range before the file", History('D', Daily("11/20/26", "12/04/26")),
       Day("11/16/26"), 0, 14, {{0, 3}}, {"11/16/26"}},
      {"weekly, a week missing", History('W', weekly), 0, 0, 5, {{2, 2}}, {"11/20/26"}},
      {"monthly, a month missing", History('M', monthly), 0, 0, 5, {{2, 2}}, {"03/31/26"}},
  };
  for (const Case& c : cases) {
    const ChartSeries s = Build(c.history, c.from, c.to);
    EXPECT_EQ(s.slots.size(), c.slots) << c.name;
    // This has to stop the test when it fails, because the loop below indexes both lists by the
    // same i.
    ASSERT_EQ(s.gaps.size(), c.gaps.size()) << c.name;
    for (size_t i = 0; i < c.gaps.size(); ++i) {
      EXPECT_EQ(s.gaps[i].first, c.gaps[i].first) << c.name;
      EXPECT_EQ(s.gaps[i].last, c.gaps[i].second) << c.name;
      EXPECT_EQ(s.slots[static_cast<size_t>(s.gaps[i].first)].day, Day(c.gap_days[i])) << c.name;
    }
    // Each record sits in the slot of its own period, and every slot with a
    // record names its first.
    ASSERT_EQ(s.record_slot.size(), s.records.size()) << c.name;
    // No history in the table puts two records into one slot, so the slot's first record must be
    // the very record that led to it. A case with several records in a period would need a looser
    // check than equal days.
    for (size_t i = 0; i < s.records.size(); ++i) {
      const ChartSlot& slot = s.slots[static_cast<size_t>(s.record_slot[i])];
      EXPECT_GE(s.records[i].day, slot.first_day) << c.name;
      EXPECT_LE(s.records[i].day, slot.last_day) << c.name;
      EXPECT_EQ(s.records[static_cast<size_t>(slot.record)].day, s.records[i].day) << c.name;
    }
  }
}

TEST(ChartDataTest, ARangeWithoutRecordsIsRefusedWithTheFilesRange) {
  ChartSeries s;
  std::string error;
  EXPECT_FALSE(BuildChartSeries(History('D', Daily("11/20/26", "12/04/26")), Day("01/04/27"),
                                qm::kNoDay, {}, s, error));
  EXPECT_EQ(error,
            "no record of IBM (daily) lies from 2027-01-04 to its last; the file holds "
            "2026-11-20 to 2026-12-04");
  // The same error string is used again, so its text must be replaced, not added to. With no
  // records there is no range to quote, and the message names the file instead.
  EXPECT_FALSE(BuildChartSeries(History('M', {}), qm::kNoDay, qm::kNoDay, {}, s, error));
  EXPECT_EQ(error, "no record of IBM (monthly) in history/IBM.SQM");
}

// The notes of any run name a split under the issue's key of any period;
// another issue's notes, and a note that does not read as a split, are not
// taken.
TEST(ChartDataTest, SplitsAreReadFromTheNotesOfTheIssue) {
  // Each entry tries one rule for the key or the note. XIBM_DS ends in the wanted key and IBMAP_DO
  // begins with the name, yet neither is IBM's; IBM_DX has another type letter; the "?" cannot be
  // read as a number. IBM_MS and IBM_DS note the same split of 04/14/25, which counts once, and
  // IBM_WS adds the second, so two remain, in the log's order.
  const std::string log =
      "Retrieval complete.                    10:00:10  12-22-2026\r\n"
      "Retrieval notes....\r\n"
      "IBM_MS     split 2 FOR    1 04/14/25      AAPLL_DS    symbol in error\r\n"
      "XIBM_DS    split 3 FOR    1 05/01/25      IBM_DS      split 2 FOR    1 04/14/25\r\n"
      "IBMAP_DO   split 4 FOR    1 06/02/25      IBM_WS      split 3 FOR    2 08/03/26\r\n"
      "IBM_DS     split ? FOR    1 09/01/26      IBM_DX      split 5 FOR    1 10/01/26\r\n"
      "LONGNAME_D split 1 FOR   10 01/05/26\r\n";
  const std::vector<NotedSplit> ibm = NotedSplits(log, "IBM", 'S');
  ASSERT_EQ(ibm.size(), 2u);
  EXPECT_EQ(ibm[0].day, Day("04/14/25"));
  EXPECT_EQ(ibm[0].new_shares, 2);
  EXPECT_EQ(ibm[0].old_shares, 1);
  EXPECT_EQ(ibm[1].day, Day("08/03/26"));
  EXPECT_EQ(ibm[1].new_shares, 3);
  EXPECT_EQ(ibm[1].old_shares, 2);
  // An eight-character name leaves no room for the type letter in its key.
  const std::vector<NotedSplit> longer = NotedSplits(log, "LONGNAME", 'S');
  ASSERT_EQ(longer.size(), 1u);
  EXPECT_EQ(longer[0].old_shares, 10);
  EXPECT_TRUE(NotedSplits(log, "GE", 'S').empty());
}

// A share's close that stands to the one before as a split's terms would,
// its whole bar beyond the last and the next close in line with it, shows a
// split; a big move, a single bad record, what the notes name already, or
// an option's or a future's halving do not.
TEST(ChartDataTest, SplitsAreReadFromThePrices) {
  // Takes its dates from the trading calendar and its prices from closes, so that a slot's index
  // equals the close's index. A list may not be longer than the trading days of the two months,
  // since resize would then add records without a calendar day.
  const auto series = [](std::vector<float> closes) {
    std::vector<qm::PriceRecord> records = Daily("11/02/26", "12/31/26");
    records.resize(closes.size());
    for (size_t i = 0; i < closes.size(); ++i) records[i] = Bar(records[i].day, closes[i]);
    return records;
  };
  struct Case {
    const char* name;
    std::vector<float> closes;
    std::vector<NotedSplit> noted;
    // When this is empty no split is expected and the share counts below are not compared.
    std::vector<std::pair<int32_t, bool>> splits;  // slot, noted
    int new_shares = 0, old_shares = 0;
  };
  // The days of slots 5 and 6, for the notes. Taking them from Daily keeps them in step with the
  // dates that series gives its records.
  const int16_t sixth = Daily("11/02/26", "12/31/26")[5].day;
  const int16_t seventh = Daily("11/02/26", "12/31/26")[6].day;
  // The near misses set the limits. 102 to 76 is a ratio of 1.34, close to 4:3, and still counts
  // as a mere fall. 102, 51, 101 halves but comes back, so the closes after it are out of line. In
  // "noted a day early" the note is for slot 5 and the prices halve at slot 6: one split results,
  // at the note's slot.
  const Case cases[] = {
      {"2:1", {100, 101, 99, 100, 102, 51, 50, 52}, {}, {{5, false}}, 2, 1},
      {"3:2", {90, 91, 90, 89, 90, 60, 61, 60}, {}, {{5, false}}, 3, 2},
      {"1:10 reverse", {5, 5.1f, 5, 5.2f, 5, 50, 51, 50}, {}, {{5, false}}, 1, 10},
      {"a fall of a quarter", {100, 101, 99, 100, 102, 76, 75, 76}, {}, {}},
      {"a bad record", {100, 101, 99, 100, 102, 51, 101, 100}, {}, {}},
      {"a bad record high", {100, 101, 99, 100, 102, 204, 101, 100}, {}, {}},
      {"noted and shown", {100, 101, 99, 100, 102, 51, 50, 52}, {{sixth, 2, 1}}, {{5, true}}, 2, 1},
      {"noted a day early", {100, 101, 99, 100, 102, 100, 50, 52}, {{sixth, 2, 1}}, {{5, true}}, 2, 1},
      {"noted, the prices adjusted", {50, 51, 49, 50, 51, 50, 50, 52}, {{seventh, 2, 1}}, {{6, true}}, 2, 1},
  };
  for (const Case& c : cases) {
    // No notes are passed here, so this tests the reading from prices alone. A noted split does
    // show on these types, as the title test has it for a futures contract.
    for (char type : {'O', 'V', 'X'}) {
      const ChartSeries other = Build(History('D', series(c.closes), type));
      EXPECT_TRUE(other.splits.empty()) << c.name << ", type " << type;
    }
    const ChartSeries s = Build(History('D', series(c.closes)), qm::kNoDay, qm::kNoDay, c.noted);
    ASSERT_EQ(s.splits.size(), c.splits.size()) << c.name;
    for (size_t i = 0; i < c.splits.size(); ++i) {
      EXPECT_EQ(s.splits[i].slot, c.splits[i].first) << c.name;
      EXPECT_EQ(s.splits[i].noted, c.splits[i].second) << c.name;
      EXPECT_EQ(s.splits[i].new_shares, c.new_shares) << c.name;
      EXPECT_EQ(s.splits[i].old_shares, c.old_shares) << c.name;
    }
  }
}

TEST(ChartDataTest, TheTitleAndNotesLineTellWhatTheChartHolds) {
  // Ten trading days less the one missing give the 9 records of the title, while the range still
  // runs from the first record to the last.
  std::vector<qm::PriceRecord> r = Daily("11/20/26", "12/04/26", {"12/01/26"});
  IssueHistory h = History('D', r, 'V');
  h.issue.symbol = "CLG27    4";  // the price code digit is not the symbol's
  const ChartSeries s = Build(h, qm::kNoDay, qm::kNoDay, {{Day("11/30/26"), 2, 1}});
  EXPECT_EQ(ChartTitle(s),
            "IBM \u00b7 CLG27 \u00b7 futures contract (V) \u00b7 daily \u00b7 2026-11-20 to "
            "2026-12-04 \u00b7 9 records");
  EXPECT_EQ(ChartNotesLine(s, true, true),
            "log scale - split 2:1 on 2026-11-30 (noted) - 1 gap (1 trading day without a "
            "record): 2026-12-01");
  // Shares, unlike the futures contract above, also have their prices searched for splits, so the
  // empty line shows that an ordinary run of closes yields none.
  EXPECT_EQ(ChartNotesLine(Build(History('D', Daily("11/20/26", "12/04/26"))), false), "");
}

TEST(ChartDataTest, ValueTicksAreRoundAndSpaced) {
  struct Case {
    const char* name;
    Scale scale;
    // length is the room for the whole scale and spacing the least distance between two ticks, in
    // the same unit, be it pixels or text rows.
    double length, spacing;
    bool counts;
    std::vector<std::string> labels;
  };
  // The step is the finest that keeps the spacing. For 117 to 206 over 480 units, a step of 5 is
  // 27 units apart, under the 35 wanted, and 10 is 54, so the ticks are tens. "log, crowded" has
  // about 5.1 decades in 100 units, some 20 each, under 30, so only every second power of ten is
  // labelled.
  const Case cases[] = {
      {"prices", {117, 206, false}, 480, 35, false,
       {"120", "130", "140", "150", "160", "170", "180", "190", "200"}},
      {"cents", {0.237, 0.326, false}, 200, 40, false, {"0.24", "0.26", "0.28", "0.30", "0.32"}},
      {"few rows", {117, 206, false}, 15, 2.5, false, {"120", "140", "160", "180", "200"}},
      {"log over decades", {9, 1100, true}, 400, 30, false,
       {"10", "20", "30", "50", "100", "200", "300", "500", "1000"}},
      {"log, crowded", {0.9, 110000, true}, 100, 30, false, {"1", "100", "10000"}},
      {"log, a narrow range", {100.2, 100.9, true}, 300, 35, false, {"100.2", "100.3", "100.4", "100.5", "100.6", "100.7", "100.8", "100.9"}},
      {"log over a decade, tall", {17, 190, true}, 460, 35, false,
       {"20", "30", "50", "70", "100", "150"}},
      {"log within a decade", {115, 370, true}, 460, 35, false, {"120", "150", "200", "250", "300"}},
      {"log of cents", {0.21, 0.95, true}, 300, 35, false, {"0.25", "0.3", "0.4", "0.5", "0.6", "0.8"}},
      {"volumes", {0, 1.65e6, false}, 120, 28, true, {"0", "500k", "1M", "1.5M"}},
  };
  for (const Case& c : cases) {
    const std::vector<ValueTick> ticks = ValueTicks(c.scale, c.length, c.spacing, c.counts);
    std::vector<std::string> labels;
    for (const ValueTick& t : ticks) labels.push_back(t.label);
    EXPECT_EQ(labels, c.labels) << c.name;
    for (size_t i = 1; i < ticks.size(); ++i) {
      // Position gives a share of the scale's length, so the same check serves linear and
      // logarithmic scales. The factor 0.999 allows for rounding when a gap comes out just at the
      // spacing.
      const double gap = (c.scale.Position(ticks[i].value) - c.scale.Position(ticks[i - 1].value)) *
                         c.length;
      EXPECT_GE(gap, c.spacing * 0.999) << c.name << " at " << ticks[i].label;
    }
  }
}

TEST(ChartDataTest, CountsAreWrittenShort) {
  // 999999 must become 1M and not 1000k: rounding can carry a count into the next unit. 1677350
  // shows that three digits are kept.
  const std::pair<double, const char*> cases[] = {
      {0, "0"}, {950, "950"}, {12000, "12k"}, {263386, "263k"}, {999999, "1M"},
      {1677350, "1.68M"}, {3.5e9, "3.5G"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(CountText(value), text) << value;
}

// From 20 days to 30 years the date axis has labels that fit and never
// touch: days under a month, months under a year, years alone.
TEST(ChartDataTest, DateTicksStayReadableFromDaysToDecades) {
  struct Case {
    const char* name;
    char period;
    const char* first;
    const char* last;
    double width, char_width;  // the axis's and a character's, in the same units
    // The first labels expected on each row; later ones are checked only for their place.
    std::vector<std::string> minor_start, major_start;
  };
  // A label needs its own width and two characters more. Twenty days in 72 columns leave 3.6
  // columns a slot, less than the 4 of a two-digit day, so the ticks fall back to Mondays: 23, 30,
  // 7. Thirty-one years over 1140 units leave 37 a year, less than the 42 of a four-digit year, so
  // every second year is labelled; in 72 columns it is every fifth.
  const Case cases[] = {
      {"20 days", 'D', "11/20/26", "12/18/26", 1140, 7, {"20", "23", "24", "25"},
       {"Nov 2026", "Dec 2026"}},
      {"one year", 'D', "12/22/25", "12/21/26", 1140, 7, {"Jan", "Feb", "Mar"}, {"2026"}},
      {"ten years", 'D', "01/04/16", "12/21/26", 1140, 7, {"2016", "2017", "2018"}, {}},
      {"thirty years", 'D', "01/02/96", "12/21/26", 1140, 7, {"1996", "1998", "2000"}, {}},
      {"ten years monthly", 'M', "01/29/16", "11/30/26", 1140, 7, {"2016", "2017"}, {}},
      {"20 days in 72 columns", 'D', "11/20/26", "12/18/26", 72, 1, {"23", "30", "7"},
       {"Nov 2026", "Dec 2026"}},
      {"ten years in 72 columns", 'D', "01/04/16", "12/21/26", 72, 1, {"2016", "2017", "2018"}, {}},
      {"thirty years in 72 columns", 'D', "01/02/96", "12/21/26", 72, 1, {"2000", "2005", "2010"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<qm::PriceRecord> records = Daily(c.first, c.last);
    if (c.period == 'M') {
      std::vector<qm::PriceRecord> months;
      // Thins the daily records to one a month, keeping those dated on the day PeriodDay gives for
      // the month. The case's own ends, 01/29/16 and 11/30/26, are the last trading days of their
      // months and so are kept.
      for (const qm::PriceRecord& r : records)
        if (qm::PeriodDay(static_cast<int16_t>(r.day - 1), 'M') == r.day) months.push_back(r);
      records = months;
    }
    const ChartSeries s = Build(History(c.period, records));
    const double slot = c.width / static_cast<double>(s.slots.size());
    const std::vector<DateTick> ticks = DateTicks(s, slot, c.char_width);
    std::vector<std::string> minor, major;
    // Each row keeps its own end, as minor and major labels stand on different rows and may
    // overlap in x. Starting below 0 lets a label begin at the very left.
    double minor_end = -1, major_end = -1;
    for (const DateTick& t : ticks) {
      double x = t.slot * slot;
      const double w = static_cast<double>(t.label.size()) * c.char_width;
      if (t.centred) x += (slot - w) / 2;
      double& end = t.major ? major_end : minor_end;
      EXPECT_GE(x, end) << c.name << ": " << t.label << " touches the label before it";
      // One character's width is added, so labels that merely abut fail too: at least one blank
      // must lie between them.
      end = x + w + c.char_width;
      // The last label may run past the end of the axis, but by no more than one character.
      EXPECT_LE(x + w, c.width + c.char_width) << c.name << ": " << t.label;
      (t.major ? major : minor).push_back(t.label);
    }
    // Only as many labels as the case lists are compared. The min keeps resize from filling a
    // short row with empty labels, so a row with too few still fails.
    minor.resize(std::min(minor.size(), c.minor_start.size()));
    major.resize(std::min(major.size(), c.major_start.size()));
    EXPECT_EQ(minor, c.minor_start) << c.name;
    EXPECT_EQ(major, c.major_start) << c.name;
  }
}

}  // namespace
}  // namespace hub
