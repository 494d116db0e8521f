#include "host/service/tickvault.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/history_readers.h"
#include "host/service/page_readers.h"

namespace qmhost {
namespace {

using readers::Filtered;

bool Holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

class TickvaultTest : public ::testing::Test {
 protected:
  // One line typed, answered in one page, as the program holds it.
  std::string Ask(const std::string& line) {
    const std::vector<std::string> pages = TickvaultAnswer(market, today, session, line);
    EXPECT_EQ(pages.size(), 1u) << line;
    return pages.empty() ? "" : Filtered(line + "\r\n" + pages[0] + "\x1e");
  }

  // The quote task's way in, up to the issue prompt, for one day.
  void WalkIn(const std::string& quote_date) {
    ASSERT_TRUE(Holds(Filtered(TickvaultOpening(session)), "FOR DETAILS"));
    ASSERT_TRUE(Holds(Ask("2"), "aily"));
    ASSERT_TRUE(Holds(Ask("D"), "End Date"));
    ASSERT_TRUE(Holds(Ask("1," + quote_date), "ssue:"));
  }

  Market market;
  Day today = Iso("2026-12-22");
  TickvaultSession session;
};

TEST_F(TickvaultTest, TheDailyLineOfTheQuoteDateReadsBack) {
  WalkIn("12/22/26");
  for (const char* symbol : {"IBM", "DEC", "BRK.B", "F"}) {
    const std::string reply = Ask(symbol);
    const readers::DailyReading r = readers::ReadDailyClose(reply);
    ASSERT_TRUE(r.found) << symbol << "\n" << reply;
    EXPECT_EQ(r.date, "12/22/26");
    Bar bar;
    ASSERT_TRUE(BarOn(market, {IssueClass::kStock, symbol}, today, bar));
    EXPECT_DOUBLE_EQ(std::stod(r.high), bar.high) << symbol;
    EXPECT_DOUBLE_EQ(std::stod(r.low), bar.low) << symbol;
    EXPECT_DOUBLE_EQ(std::stod(r.close), bar.close) << symbol;
    EXPECT_DOUBLE_EQ(r.volume, bar.volume / 100.0) << symbol;
    // The values read are whole fields: no other text runs into them.
    EXPECT_EQ(r.high.find(' '), std::string::npos) << symbol;
    EXPECT_EQ(r.low.find(' '), std::string::npos) << symbol;
    EXPECT_EQ(r.close.find(' '), std::string::npos) << symbol;
    EXPECT_TRUE(Holds(reply, "ssue:")) << symbol;
    for (const char* refusal : {"not found", "invalid", "Invalid", "No pricing av"})
      EXPECT_FALSE(Holds(reply, refusal)) << symbol << ": " << refusal;
  }
}

TEST_F(TickvaultTest, AClosedQuoteDateShowsTheTradingDayBefore) {
  today = Iso("2026-12-28");
  WalkIn("12/25/26");
  const readers::DailyReading r = readers::ReadDailyClose(Ask("IBM"));
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.date, "12/24/26");
}

TEST_F(TickvaultTest, OtherClassesByTheirSymbols) {
  WalkIn("12/22/26");
  struct Case {
    const char* symbol;
    Issue issue;
  } cases[] = {
      {"110", {IssueClass::kAverage, "IND"}}, {"113", {IssueClass::kAverage, "65"}},
      {"SPX.I", {IssueClass::kIndex, "SPX"}}, {"-IBMAL", {IssueClass::kOption, "IBMAL"}},
      {"#TB10Y", {IssueClass::kTreasury, "TB10Y"}}, {"/T8.75", {IssueClass::kBond, "T8.75"}},
      {"/IBM7.125", {IssueClass::kBond, "IBM7.125"}},
      // A mutual fund by its plain symbol, as the history task asks it.
      {"FMAGX", {IssueClass::kFund, "FMAGX"}}, {"VFINX", {IssueClass::kFund, "VFINX"}},
      {"IBM", {IssueClass::kStock, "IBM"}},
  };
  for (const Case& c : cases) {
    const readers::DailyReading r = readers::ReadDailyClose(Ask(c.symbol));
    ASSERT_TRUE(r.found) << c.symbol;
    Bar bar;
    ASSERT_TRUE(BarOn(market, c.issue, today, bar));
    EXPECT_NEAR(std::stod(r.close), bar.close, 1e-9) << c.symbol;
  }
}

TEST_F(TickvaultTest, UnknownSymbolsAreNotFoundAndReturnBringsThePrompt) {
  WalkIn("12/22/26");
  const std::string reply = Ask("ZZZ9");
  EXPECT_TRUE(Holds(reply, "not found"));
  EXPECT_TRUE(Holds(Ask(""), "ssue:"));
  EXPECT_TRUE(Holds(Ask("HELLO"), "not found"));  // well formed, but no such issue
  EXPECT_FALSE(Holds(reply, "Invalid"));
  EXPECT_FALSE(Holds(reply, "ssue:"));
  EXPECT_TRUE(Holds(Ask(""), "ssue:"));
  EXPECT_TRUE(readers::ReadDailyClose(Ask("IBM")).found);
}

TEST_F(TickvaultTest, MalformedSymbolsAreInvalidAndSendingThemAgainKeepsThePrompt) {
  WalkIn("12/22/26");
  for (const char* symbol : {"A!B", "ABCDEFGHIJ", "-"}) {
    const std::string reply = Ask(symbol);
    EXPECT_TRUE(Holds(reply, "Invalid")) << symbol;
    EXPECT_FALSE(Holds(reply, "not found")) << symbol;
    EXPECT_TRUE(Holds(Ask(symbol), "ssue:")) << symbol;
  }
}

// Kinds Tickvault keeps no history of are a symbol in error in lower case:
// no "Invalid" (which makes the quote task send the symbol again) and no
// "not found" (which makes it wait and send RETURN); the issue prompt stays.
TEST_F(TickvaultTest, KindsItDoesNotKeepAreInvalidInLowerCase) {
  WalkIn("12/22/26");
  for (const char* symbol : {"114", "119", "CLF27", "SPH27"}) {
    const std::string reply = Ask(symbol);
    EXPECT_TRUE(Holds(reply, "invalid")) << symbol << ": " << reply;
    EXPECT_FALSE(Holds(reply, "Invalid")) << symbol;
    EXPECT_FALSE(Holds(reply, "not found")) << symbol;
    EXPECT_FALSE(Holds(reply, "Cls/Bid")) << symbol;
    EXPECT_TRUE(Holds(reply, "Enter Issue: \x1e")) << symbol;
  }
  // The averages' own codes and other numbers are not among them.
  EXPECT_TRUE(readers::ReadDailyClose(Ask("113")).found);
  EXPECT_TRUE(Holds(Ask("120"), "not found"));
}

TEST_F(TickvaultTest, NoPricingBeforeAFilesFirstDay) {
  market.from_files = true;
  PriceFile f;
  f.bars.push_back({Iso("2026-12-21"), 10, 11, 9, 10.5, 1000, 0});
  market.files["NEWCO"] = f;
  WalkIn("12/18/26");
  const std::string reply = Ask("NEWCO");
  EXPECT_TRUE(Holds(reply, "No pricing av")) << reply;
  EXPECT_TRUE(Holds(reply, "ssue:"));
  // The files add to the known issues; other symbols are still not found.
  EXPECT_TRUE(readers::ReadDailyClose(Ask("IBM")).found);
  EXPECT_TRUE(Holds(Ask("NEWCO2"), "not found"));
}

TEST_F(TickvaultTest, LongReportsComeInPages) {
  ASSERT_TRUE(Holds(Filtered(TickvaultOpening(session)), "FOR DETAILS"));
  Ask("2");
  Ask("D");
  Ask("01/02/26,12/22/26");
  const std::vector<std::string> pages = TickvaultAnswer(market, today, session, "IBM");
  const std::vector<Bar> bars =
      BarsBetween(market, {IssueClass::kStock, "IBM"}, Iso("2026-01-02"), today, 1000);
  // The exchange's weekday holidays between the first and the last day are
  // lines of their own.
  std::vector<std::string> holidays;
  for (Day d = bars.back().day; d > bars.front().day; --d) {
    if (Weekday(d) != 0 && Weekday(d) != 6 && !IsMarketDay(d)) holidays.push_back(SlashDate(d));
  }
  EXPECT_EQ(holidays.size(), 8u);  // Martin Luther King Day to Thanksgiving
  const size_t lines = bars.size() + holidays.size();
  ASSERT_EQ(pages.size(), (lines + kTickvaultLinesPerPage - 1) / kTickvaultLinesPerPage);
  std::vector<std::string> dates, holiday_dates;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string page = Filtered(pages[p]);
    const bool last = p + 1 == pages.size();
    EXPECT_EQ(Holds(page, "ssue:"), last) << p;
    EXPECT_FALSE(Holds(page, "search")) << p;
    EXPECT_TRUE(Holds(page, "Cls/Bid")) << p;
    EXPECT_LT(std::count(page.begin(), page.end(), '\r'), 58) << p;  // within 60 lines with the echo
    for (int32_t l = readers::NextCr(page, readers::Pos(page, "Cls/Bid")); l != 0;
         l = readers::NextCr(page, l)) {
      if (readers::Mid(page, l + 3, 1) != "/") continue;
      const int32_t e = readers::NextCr(page, l);
      const std::string line = readers::Mid(page, l, e - l);
      (Holds(line, "HOL") ? holiday_dates : dates).push_back(readers::Mid(page, l + 1, 8));
    }
  }
  EXPECT_EQ(holiday_dates, holidays);
  ASSERT_EQ(dates.size(), bars.size());
  for (size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(dates[i], SlashDate(bars[bars.size() - 1 - i].day));
}

TEST_F(TickvaultTest, WeeksAndMonthsGatherTheirDays) {
  Ask("2");
  Ask("W");
  Ask("3,12/22/26");
  const std::string reply = Ask("IBM");
  std::vector<std::string> lines;
  for (int32_t l = readers::NextCr(reply, readers::Pos(reply, "Cls/Bid")); l != 0; l = readers::NextCr(reply, l)) {
    if (readers::Mid(reply, l + 3, 1) == "/") lines.push_back(readers::Mid(reply, l + 1, 67));
  }
  ASSERT_EQ(lines.size(), 3u) << reply;
  EXPECT_EQ(lines[0].substr(0, 8), "12/22/26");  // this week so far
  EXPECT_EQ(lines[1].substr(0, 8), "12/18/26");
  EXPECT_EQ(lines[2].substr(0, 8), "12/11/26");
  const std::vector<Bar> week =
      BarsBetween(market, {IssueClass::kStock, "IBM"}, Iso("2026-12-14"), Iso("2026-12-18"), 10);
  double high = 0;
  int64_t volume = 0;
  for (const Bar& b : week) {
    high = std::max(high, b.high);
    volume += b.volume;
  }
  EXPECT_DOUBLE_EQ(readers::NumberOf(lines[1].substr(29, 10)), high);
  EXPECT_DOUBLE_EQ(readers::NumberOf(lines[1].substr(14, 11)), static_cast<double>(volume));
  EXPECT_DOUBLE_EQ(readers::NumberOf(lines[1].substr(57, 10)), week.back().close);

  Ask("");  // back to the range
  Ask("");  // back to the period
  Ask("M");
  Ask("2,12/22/26");
  const std::string months = Ask("IBM");
  EXPECT_TRUE(Holds(months, "\r12/22/26"));
  EXPECT_TRUE(Holds(months, "\r11/30/26"));
}

TEST_F(TickvaultTest, EmptyLinesStepBackAndSlashTLeadsHome) {
  WalkIn("12/22/26");
  EXPECT_TRUE(Holds(Ask(""), "End Date"));
  EXPECT_TRUE(Holds(Ask(""), "aily"));
  EXPECT_TRUE(Holds(Ask(""), "FOR DETAILS"));
  WalkIn("12/22/26");
  EXPECT_TRUE(Holds(Ask("/t"), "FOR DETAILS"));
  EXPECT_EQ(session.tickvault, TickvaultStep::kMenu);
  // Scroll mode is set where the period is asked, and the answer asks again.
  Ask("2");
  EXPECT_TRUE(Holds(Ask("/SCROLL"), "aily"));
  EXPECT_TRUE(session.scroll);
  EXPECT_TRUE(Holds(Ask("X"), "aily"));  // not a period
  EXPECT_TRUE(Holds(Ask("D"), "End Date"));
  EXPECT_TRUE(Holds(Ask("12/40/26"), "End Date"));  // not a date
  EXPECT_TRUE(Holds(Ask("12/22/26"), "ssue:"));      // an end date alone: that day
  EXPECT_EQ(readers::ReadDailyClose(Ask("IBM")).date, "12/22/26");
}

// The lines of a report page as the history task's Tickvault reader takes
// them, by their dates.
std::map<std::string, readers::TickvaultLineReading> LinesByDate(const std::string& reply) {
  std::map<std::string, readers::TickvaultLineReading> lines;
  for (const readers::TickvaultLineReading& l : readers::ReadTickvaultPage(reply)) lines[l.date] = l;
  return lines;
}

TEST_F(TickvaultTest, DaysWithoutPricesReadAsSuch) {
  Ask("2");
  Ask("D");
  Ask("11/02/26,11/10/26");
  // XOM was halted on 11/05/26.
  auto lines = LinesByDate(Ask("XOM"));
  ASSERT_EQ(lines.size(), 7u);
  for (const auto& [date, l] : lines) {
    EXPECT_EQ(l.not_traded, date == "11/05/26") << date;
    EXPECT_FALSE(l.voided || l.holiday || l.has_na) << date;
    if (l.not_traded) continue;
    Day day = 0;
    ASSERT_TRUE(ParseSlashDate(date, day));
    Bar bar;
    ASSERT_TRUE(BarOn(market, {IssueClass::kStock, "XOM"}, day, bar));
    EXPECT_DOUBLE_EQ(l.close, bar.close) << date;
    EXPECT_DOUBLE_EQ(l.high, bar.high) << date;
    EXPECT_DOUBLE_EQ(l.low, bar.low) << date;
    EXPECT_DOUBLE_EQ(l.volume, bar.volume / 100.0) << date;
  }
  // The option IBMAL has no close on 09/15/26: "NA", and a close of 0.
  Ask("");
  Ask("09/10/26,09/18/26");
  lines = LinesByDate(Ask("-IBMAL"));
  ASSERT_EQ(lines.size(), 7u);
  for (const auto& [date, l] : lines) {
    EXPECT_EQ(l.no_close, date == "09/15/26") << date;
    EXPECT_EQ(l.has_na, date == "09/15/26") << date;
    if (!l.no_close) {
      EXPECT_GT(l.close, 0) << date;
    }
  }
  // Thanksgiving between two trading days is a holiday line; the range of
  // one day that is a holiday gives the day before alone.
  Ask("");
  Ask("11/24/26,11/30/26");
  lines = LinesByDate(Ask("IBM"));
  ASSERT_EQ(lines.size(), 5u);
  for (const auto& [date, l] : lines) EXPECT_EQ(l.holiday, date == "11/26/26") << date;
  Ask("");
  Ask("1,11/26/26");
  lines = LinesByDate(Ask("IBM"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.begin()->first, "11/25/26");
}

// A week or month is whole even when the range starts within it, dated by
// its last market day; one that runs on past the range's end or today is
// dated by its last day so far and marked with an asterisk, which voids it.
TEST_F(TickvaultTest, PeriodsAreWholeAndThoseRunningOnAreMarked) {
  const Issue ibm{IssueClass::kStock, "IBM"};
  Ask("2");
  Ask("W");
  Ask("12/02/26,12/16/26");
  const std::vector<readers::TickvaultLineReading> weeks = readers::ReadTickvaultPage(Ask("IBM"));
  ASSERT_EQ(weeks.size(), 3u);
  EXPECT_EQ(weeks[0].date, "12/16/26");
  EXPECT_TRUE(weeks[0].voided);
  EXPECT_EQ(weeks[1].date, "12/11/26");
  EXPECT_EQ(weeks[2].date, "12/04/26");
  EXPECT_FALSE(weeks[1].voided || weeks[2].voided);
  double high = 0;
  for (const Bar& b : BarsBetween(market, ibm, Iso("2026-11-30"), Iso("2026-12-04"), 10))
    high = std::max(high, b.high);
  EXPECT_DOUBLE_EQ(weeks[2].high, high);  // from Monday 11/30, before the range
  Ask("");
  Ask("");
  Ask("M");
  Ask("01/01/26,12/22/26");
  const std::vector<readers::TickvaultLineReading> months = readers::ReadTickvaultPage(Ask("IBM"));
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months[0].date, "12/22/26");
  EXPECT_TRUE(months[0].voided);
  EXPECT_EQ(months[1].date, "11/30/26");
  EXPECT_EQ(months[11].date, "01/30/26");
  for (size_t m = 1; m < months.size(); ++m) EXPECT_FALSE(months[m].voided) << months[m].date;
  // October holds a 2 for 1 split: its days before it in the month's terms.
  ASSERT_EQ(months[2].date, "10/30/26");
  double october_high = 0;
  for (const Bar& b : BarsBetween(market, ibm, Iso("2026-10-01"), Iso("2026-10-30"), 40))
    october_high = std::max(october_high, b.day < Iso("2026-10-27") ? b.high / 2 : b.high);
  EXPECT_NEAR(months[2].high, october_high, 0.006);
  // On the month's last market day the month is whole.
  today = Iso("2026-12-31");
  Ask("");
  Ask("1,12/31/26");
  const std::vector<readers::TickvaultLineReading> december = readers::ReadTickvaultPage(Ask("IBM"));
  ASSERT_EQ(december.size(), 1u);
  EXPECT_EQ(december[0].date, "12/31/26");
  EXPECT_FALSE(december[0].voided);
}

}  // namespace
}  // namespace qmhost
