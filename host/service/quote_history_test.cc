#include "host/service/quote_history.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/averages_page.h"
#include "host/service/history_days.h"
#include "host/service/history_readers.h"
#include "host/service/page_readers.h"
#include "host/service/quote_pages.h"

namespace qmhost {
namespace {

using readers::HistoryLineReading;
using readers::HistoryPageReading;
using readers::ReadHistoryPage;

constexpr std::string_view kPrompt = "ENTER QUERY";

bool Holds(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

class QuoteHistoryTest : public ::testing::Test {
 protected:
  // The reply as the program keeps it: the echo, the page, the mark.
  std::string Ask(const std::string& request) {
    return readers::Filtered(request + "\r\n" + QuoteHistoryPage(market, today, request, kPrompt) + "\x1e");
  }
  HistoryPageReading Read(const std::string& request) { return ReadHistoryPage(Ask(request)); }

  // The line of a day as the page must give it.
  void ExpectDay(const HistoryLineReading& l, const Issue& issue, Day day) {
    ASSERT_EQ(l.date, SlashDate(day));
    Bar bar;
    switch (HistoryDay(market, issue, day, today, bar)) {
      case DayKind::kTraded:
        EXPECT_FALSE(l.not_traded) << l.date;
        EXPECT_NEAR(l.high, bar.high, 0.005) << l.date;
        EXPECT_NEAR(l.low, bar.low, 0.005) << l.date;
        EXPECT_NEAR(l.close, bar.close, 0.005) << l.date;
        EXPECT_EQ(l.volume, std::round(bar.volume / 100.0)) << l.date;
        break;
      case DayKind::kNotTraded:
      case DayKind::kNoClose:
        EXPECT_TRUE(l.not_traded) << l.date;
        break;
      case DayKind::kClosed:  // a holiday: no number in any field
        EXPECT_FALSE(l.not_traded) << l.date;
        EXPECT_EQ(l.high + l.low + l.close + l.volume, 0) << l.date;
        break;
      case DayKind::kNoData:
        ADD_FAILURE() << l.date << ": a line after the last day of its file";
        break;
    }
  }

  Market market;
  Day today = Iso("2026-12-22");
  const Issue ibm{IssueClass::kStock, "IBM"};
};

TEST_F(QuoteHistoryTest, PagesAreTwelveWeekdaysNewestFirstFromToday) {
  Day expected = today;
  for (int page = 1; page <= 4; ++page) {
    const std::string request = ";IBM P" + std::to_string(page);
    const std::string reply = Ask(request);
    const HistoryPageReading r = ReadHistoryPage(reply);
    EXPECT_GT(r.header, 0) << request;
    ASSERT_EQ(r.lines.size(), kHistoryLinesPerPage) << reply;
    for (const HistoryLineReading& l : r.lines) {
      ExpectDay(l, ibm, expected);
      expected = WeekdayBefore(expected);
    }
    EXPECT_TRUE(Holds(reply, "MORE: ;IBM P" + std::to_string(page + 1))) << request;
    EXPECT_EQ(reply.substr(reply.size() - kPrompt.size() - 1), std::string(kPrompt) + "\x1e");
    for (const char* word : {"SYMBOL", "THROUGH", "TRY AGAIN", "RE-ENTER", "INVALID"})
      EXPECT_FALSE(Holds(reply, word)) << request << ": " << word;
  }
  // The last history close is the close the current quotes report.
  const HistoryPageReading p1 = Read(";IBM P1");
  const readers::QuoteTableReading quote =
      readers::ReadQuoteTable(readers::Filtered("IBM\r\n" + QuoteTablePage(market, today, "IBM") + "\x1e"),
                              {"IBM       "});
  ASSERT_EQ(quote.copied.size(), 1u);
  EXPECT_EQ(readers::NumberOf(quote.copied[0].substr(1)), p1.lines[0].close);
}

TEST_F(QuoteHistoryTest, HolidaysAndHaltsAreLinesOfTheirOwn) {
  const Issue xom{IssueClass::kStock, "XOM"};  // halted five times in 2026
  int holidays = 0, halts = 0;
  for (int page = 1; page <= 22; ++page) {
    for (const HistoryLineReading& l : Read(";XOM P" + std::to_string(page)).lines) {
      Day day = 0;
      ASSERT_TRUE(ParseSlashDate(l.date, day));
      ExpectDay(l, xom, day);
      holidays += !IsMarketDay(day);
      halts += l.not_traded;
    }
  }
  EXPECT_GE(holidays, 9);  // a year of them
  EXPECT_EQ(halts, 5);
}

// The program estimates the page holding a day by counting weekdays back
// from yesterday, passing over every 30th calendar day. With pages of
// weekdays up to today, the estimate never lands on a page past the day
// (which would lose the days above it) and is at most one page early. The
// todays include the four closed days after 09/11/01 and the year's end.
TEST_F(QuoteHistoryTest, TheProgramsPageEstimateNeverPassesTheDay) {
  struct Span {
    const char* first;
    const char* last;
  } spans[] = {{"2001-09-10", "2001-10-05"}, {"2026-11-20", "2027-01-20"}};
  for (const Span& span : spans) {
    for (today = Iso(span.first); today <= Iso(span.last); ++today) {
      for (const bool averages : {false, true}) {
        for (int page = 1; page <= 22; ++page) {
          const std::string p = " P" + std::to_string(page);
          const std::string reply =
              averages ? readers::Filtered(AveragesPage(market, today, "IND" + p))
                       : Ask(";IBM" + p);
          for (const HistoryLineReading& l : ReadHistoryPage(reply).lines) {
            Day day = 0;
            ASSERT_TRUE(ParseSlashDate(l.date, day));
            const int32_t estimate = readers::EstimatedHistoryPage(day, today);
            ASSERT_LE(estimate, page) << SlashDate(today) << " " << l.date << (averages ? " IND" : " IBM");
            ASSERT_GE(estimate, page - 1) << SlashDate(today) << " " << l.date;
          }
        }
      }
    }
  }
}

TEST_F(QuoteHistoryTest, OneDay) {
  struct Case {
    const char* request;
    const char* date;  // the line's
  } cases[] = {
      {";IBM 12/21/26", "12/21/26"},
      {";ibm 12/22/2026", "12/22/26"},
      {";IBM 12/19/26", "12/18/26"},  // a Saturday: the Friday before
      {";IBM 11/26/26", "11/26/26"},  // Thanksgiving: a holiday line
      {";IBM 1/4/16", "01/04/16"},    // the first day of the history
  };
  for (const Case& c : cases) {
    const HistoryPageReading r = Read(c.request);
    EXPECT_GT(r.header, 0) << c.request;
    ASSERT_EQ(r.lines.size(), 1u) << c.request;
    Day day = 0;
    ASSERT_TRUE(ParseSlashDate(c.date, day));
    ExpectDay(r.lines[0], ibm, day);
  }
  // A halted day reads NOT TRADED.
  const HistoryPageReading r = Read(";XOM 11/05/26");
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_TRUE(r.lines[0].not_traded);
  EXPECT_FALSE(Read(";XOM 11/04/26").lines.at(0).not_traded);
}

// The months of a year, newest first, dated mm/yy, each its days gathered;
// the two-digit year is read 70-99 as 19xx and 00-69 as 20xx.
TEST_F(QuoteHistoryTest, MonthsOfTheYears1999And2000And2026) {
  struct Case {
    const char* today;
    const char* request;
    int year;
    int months;  // lines: the year's months up to today's
  } cases[] = {
      {"2000-06-30", ";IBM 99 M", 1999, 12},  {"2000-06-30", ";IBM 1999 M", 1999, 12},
      {"2000-06-30", ";IBM 00 M", 2000, 6},   {"2000-06-30", ";GE 00 M", 2000, 6},
      {"2026-12-22", ";IBM 26 M", 2026, 12},  {"2026-12-22", ";IBM 16 M", 2016, 12},
      {"2027-01-05", ";IBM 26 M", 2026, 12},  {"2027-01-05", ";IBM 27 M", 2027, 1},
  };
  for (const Case& c : cases) {
    today = Iso(c.today);
    const std::string reply = Ask(c.request);
    const HistoryPageReading r = ReadHistoryPage(reply);
    EXPECT_GT(r.header, 0) << c.request;
    ASSERT_EQ(r.lines.size(), static_cast<size_t>(c.months)) << c.request << "\n" << reply;
    const Issue issue{IssueClass::kStock, c.request[1] == 'G' ? "GE" : "IBM"};
    Day first = 0, last = 0;
    ASSERT_TRUE(DayOf(c.year, 1, 1, first) && DayOf(c.year, 12, 31, last));
    const std::vector<PeriodBar> months = GatherPeriods(market, issue, 'M', first, std::min(last, today), today);
    ASSERT_EQ(months.size(), static_cast<size_t>(c.months));
    for (int m = 0; m < c.months; ++m) {
      const HistoryLineReading& l = r.lines[static_cast<size_t>(m)];
      const int month = c.months - m;  // newest first
      char date[16];
      std::snprintf(date, sizeof date, "%02d/%02d", month, c.year % 100);
      EXPECT_EQ(l.date.substr(0, 5), date) << c.request;
      EXPECT_EQ(l.date.substr(5), "   ") << c.request;  // nothing runs into the date
      const Bar& b = months[static_cast<size_t>(c.months - 1 - m)].bar;
      EXPECT_NEAR(l.high, b.high, 0.005) << c.request << " " << date;
      EXPECT_NEAR(l.low, b.low, 0.005) << c.request << " " << date;
      EXPECT_NEAR(l.close, b.close, 0.005) << c.request << " " << date;
      EXPECT_EQ(l.volume, std::round(static_cast<double>(b.volume) / 100)) << c.request << " " << date;
    }
  }
}

// Prices before a split stand as traded; the notice, on the page of the
// latest line before the split day, gives the factor that adjusts them.
TEST_F(QuoteHistoryTest, SplitNoticesComeWithTheLastLineBeforeTheSplit) {
  const Issue unh{IssueClass::kStock, "UNH"};  // split 2 for 1 on 08/25/26
  const std::vector<Split> splits = SplitsBetween(market, unh, Iso("2026-01-01"), today);
  ASSERT_EQ(splits.size(), 1u);
  const Split split = splits[0];
  int notices = 0;
  for (int page = 1; page <= 22; ++page) {
    const HistoryPageReading r = Read(";UNH P" + std::to_string(page));
    bool holds_day_before = false;
    for (const HistoryLineReading& l : r.lines) holds_day_before |= l.date == SlashDate(WeekdayBefore(split.day));
    EXPECT_EQ(r.splits.size(), holds_day_before ? 1u : 0u) << page;
    if (r.splits.empty()) continue;
    ++notices;
    EXPECT_EQ(r.splits[0].note, "*  2 FOR    1 " + SlashDate(split.day));
    EXPECT_DOUBLE_EQ(r.splits[0].factor, 0.5);
    EXPECT_EQ(r.splits[0].date, SlashDate(split.day));
    // As traded: the last close before the split, adjusted, is near the
    // first after it.
    Bar before, after;
    ASSERT_TRUE(BarOn(market, unh, PreviousMarketDay(split.day), before));
    ASSERT_TRUE(BarOn(market, unh, split.day, after));
    EXPECT_NEAR(before.close * r.splits[0].factor / after.close, 1, 0.15);
    EXPECT_NEAR(before.close / after.close, 2, 0.3);
  }
  EXPECT_EQ(notices, 1);
  // The months: the notice goes with the year of the month before the split.
  EXPECT_EQ(Read(";UNH 26 M").splits.size(), 1u);
  EXPECT_TRUE(Read(";UNH 25 M").splits.empty());
  // One day: the notice only on the day before the split.
  EXPECT_EQ(Read(";UNH " + SlashDate(WeekdayBefore(split.day))).splits.size(), 1u);
  EXPECT_TRUE(Read(";UNH " + SlashDate(split.day)).splits.empty());
}

// Refusals, each with the word the program looks for and none it looks for
// before it (SYMBOL, THROUGH, TRY AGAIN, RE-ENTER, INVALID, in that order),
// and never a data page's "00/S".
TEST_F(QuoteHistoryTest, RefusalsSayWhatTheProgramLooksFor) {
  struct Case {
    const char* request;
    const char* word;
  } cases[] = {
      {";ZZZ9 P1", "SYMBOL"},        {";A!B P1", "SYMBOL"},        {";ZZZ9 12/22/26", "SYMBOL"},
      {";IBM", "RE-ENTER"},          {";", "RE-ENTER"},            {";IBM 12", "RE-ENTER"},
      {";IBM 26 Q", "RE-ENTER"},     {";IBM P1 P2", "RE-ENTER"},   {";IBM P0", "INVALID"},
      {";IBM P1000", "INVALID"},     {";IBM PX", "INVALID"},       {";IBM 02/30/26", "INVALID"},
      {";IBM 12/23/26", "INVALID"},  {";IBM 27 M", "INVALID"},     {";IBM 123 M", "INVALID"},
      {";IBM 69 M", "INVALID"},      {";IBM P240", "THROUGH"},     {";IBM 12/31/15", "THROUGH"},
      {";IBM 15 M", "THROUGH"},      {";IBM 70 M", "THROUGH"},     {";IBM 1999 M", "THROUGH"},
  };
  const std::vector<std::string> order = {"SYMBOL", "THROUGH", "TRY AGAIN", "RE-ENTER", "INVALID"};
  for (const Case& c : cases) {
    const std::string reply = Ask(c.request);
    EXPECT_TRUE(Holds(reply, c.word)) << c.request << ": " << reply;
    for (const std::string& w : order) {
      if (w == c.word) break;
      EXPECT_FALSE(Holds(reply, w)) << c.request << ": " << w;
    }
    EXPECT_FALSE(Holds(reply, "00/S")) << c.request;
    EXPECT_TRUE(Holds(reply, std::string(kPrompt) + "\x1e")) << c.request;
  }
  // The last page with data holds no "THROUGH" (the program would not read
  // it); the one after it does.
  int last = 1;
  while (Holds(Ask(";IBM P" + std::to_string(last)), "MORE:")) ++last;
  const std::string final_page = Ask(";IBM P" + std::to_string(last));
  EXPECT_FALSE(Holds(final_page, "THROUGH"));
  EXPECT_EQ(ReadHistoryPage(final_page).lines.back().date, "01/04/16");
  EXPECT_TRUE(Holds(Ask(";IBM P" + std::to_string(last + 1)), "THROUGH"));
  const std::string down = readers::Filtered(QuoteHistoryDownPage(kPrompt));
  EXPECT_TRUE(Holds(down, "TRY AGAIN"));
  EXPECT_FALSE(Holds(down, "SYMBOL") || Holds(down, "THROUGH") || Holds(down, "00/S"));
}

}  // namespace
}  // namespace qmhost
