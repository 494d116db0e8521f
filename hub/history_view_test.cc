/*
 * Checks how issues are chosen for a history task, how the task record is encoded, and how a
 * stored history is read and printed. The choosing tests share one issue file built in memory and
 * pass 12/22/26 as today, so the results do not depend on the clock. The printing test writes a
 * small package to a temporary folder and compares the table and the CSV character by character.
 */
#include "hub/history_view.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "history/history_entry.h"
#include "hub/package.h"
#include "platform/dates.h"

namespace hub {
namespace {

int16_t Day(const char* date) { return qm::DateToDay(date); }

// Encodes the records back to back, as they lie in an issue file. The place in the list, from 1,
// is the record number the tests expect.
std::string Records(std::initializer_list<qm::IssueRecord> records) {
  std::string bytes;
  for (const qm::IssueRecord& r : records) bytes += qm::EncodeIssueRecord(r);
  return bytes;
}

// With a last date, the first and last day are both set to it; without one they keep their
// defaults, as in an issue with no history. The name also serves as the symbol.
qm::IssueRecord Rec(const char* name, char type, char period, int16_t count = 0,
                    const char* last = nullptr) {
  qm::IssueRecord r;
  r.name = name;
  r.type = type;
  r.period = period;
  r.symbol = name;
  r.record_count = count;
  if (last != nullptr) r.first_day = r.last_day = Day(last);
  return r;
}

// Record 1 and 2 are the same name under two periods, both without history. Record 3 has history
// up to two trading days before 12/21/26, and record 4 is stored right up to that day. Tests name
// these records by number, so the order matters.
const std::string kFile = Records({Rec("IBM", 'S', 'D'), Rec("IBM", 'S', 'M'),
                                   Rec("XOM", 'W', 'D', 40, "12/17/26"),
                                   Rec("DOWIND", 'X', 'W', 9, "12/21/26")});

TEST(HistoryViewTest, IssuesAreChosenByNameAndPeriodWithTheirRanges) {
  struct Case {
    HistoryChoice choice;
    std::vector<int16_t> records;
    std::vector<const char*> from;
  };
  // Each case gives the choice, the record numbers expected and their from days. With a to day of
  // 12/21/26, a daily issue without history starts 365 days back at 12/21/25, a monthly one 3652
  // days back at 12/21/16, and XOM the day after its last stored day. The last case names XOM
  // before IBM but still expects file order.
  const Case cases[] = {
      {HistoryChoice{}, {1, 2, 3}, {"12/21/25", "12/21/16", "12/18/26"}},  // DOWIND is up to date
      {HistoryChoice{'M', "", "", {}}, {2}, {"12/21/16"}},
      {HistoryChoice{0, "", "", {"IBM"}}, {1, 2}, {"12/21/25", "12/21/16"}},
      {HistoryChoice{'D', "11/02/26", "", {"XOM", "IBM"}}, {1, 3}, {"11/02/26", "11/02/26"}},
  };
  for (const Case& c : cases) {
    std::vector<ChosenIssue> chosen;
    std::string error;
    ASSERT_TRUE(ChooseHistoryIssues(kFile, c.choice, "12/22/26", chosen, error)) << error;
    // Has to stop the test on a mismatch, because the loop below indexes the expected lists by the
    // size of chosen.
    ASSERT_EQ(chosen.size(), c.records.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
      EXPECT_EQ(chosen[i].record_number, c.records[i]);
      EXPECT_EQ(chosen[i].from_day, Day(c.from[i])) << i;
      EXPECT_EQ(chosen[i].to_day, Day("12/21/26"));  // the trading day before today
    }
  }
}

TEST(HistoryViewTest, UnknownNamesAndBadDatesAreRefused) {
  std::vector<ChosenIssue> chosen;
  std::string error;
  // IBM is found and only ZZZ is missing, so the message must name ZZZ alone.
  EXPECT_FALSE(ChooseHistoryIssues(kFile, HistoryChoice{0, "", "", {"IBM", "ZZZ"}}, "12/22/26",
                                   chosen, error));
  EXPECT_EQ(error, "no issue named ZZZ in the issue file");
  // XOM exists, but only as a daily record, so asking for it with period W counts as unknown.
  EXPECT_FALSE(ChooseHistoryIssues(kFile, HistoryChoice{'W', "", "", {"XOM"}}, "12/22/26", chosen,
                                   error));
  EXPECT_EQ(error, "no issue named XOM of period W in the issue file");
  // February has no 30th day, so the text has the right shape but is not a date.
  EXPECT_FALSE(ChooseHistoryIssues(kFile, HistoryChoice{0, "02/30/26", "", {}}, "12/22/26", chosen,
                                   error));
}

TEST(HistoryViewTest, TheTaskRecordHasAnEntryPerChosenIssue) {
  std::vector<ChosenIssue> chosen;
  std::string error;
  ASSERT_TRUE(ChooseHistoryIssues(kFile, HistoryChoice{0, "12/01/26", "12/21/26", {"IBM"}},
                                  "12/22/26", chosen, error));
  const std::string record = HistoryTaskRecord(chosen);
  ASSERT_EQ(qm::HistoryEntryCount(record), 2u);
  EXPECT_EQ(record.substr(0, 2), "N ");
  // Entries count from 0 while record numbers count from 1: entry 1 is the monthly IBM record,
  // number 2 in the file.
  const qm::HistoryEntry monthly = qm::EntryAt(record, 1);
  EXPECT_EQ(monthly.period, 'M');
  EXPECT_EQ(monthly.state, 'S');
  EXPECT_EQ(monthly.record_number, 2);
  EXPECT_EQ(monthly.from_day, Day("12/01/26"));
  EXPECT_EQ(monthly.to_day, Day("12/21/26"));
  EXPECT_EQ(monthly.marker, qm::kMarkerNone);
}

TEST(HistoryViewTest, FieldsInTheUnitsAUserReads) {
  qm::PriceRecord r;
  r.day = Day("12/21/26");
  r.open = 98.5f;
  r.high = 125.25f;
  // 0.1 has no exact float, so this value shows that the shortest decimals are written and not the
  // widened digits.
  r.low = 0.1f;
  r.close = 4999.25f;
  r.volume = 4512300;
  r.open_interest = 77;
  // The same price record is read through four layouts. Fields a layout lacks must vanish from
  // both lists, so code 1 leaves only the date and the close.
  const struct {
    char code;
    std::vector<std::string> names, fields;
  } cases[] = {
      {'1', {"date", "close"}, {"2026-12-21", "4999.25"}},
      {'4', {"date", "high", "low", "close", "volume"}, {"2026-12-21", "125.25", "0.1", "4999.25", "4512300"}},
      {'8', {"date", "open", "high", "low", "close", "volume", "open_interest"},
       {"2026-12-21", "98.5", "125.25", "0.1", "4999.25", "4512300", "77"}},
      {'9', {"date", "volume", "open_interest"}, {"2026-12-21", "4512300", "77"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HistoryColumnNames(c.code), c.names) << c.code;
    EXPECT_EQ(HistoryFields(c.code, r), c.fields) << c.code;
  }
}

TEST(HistoryViewTest, AnIssuesHistoryAsATableAndAsCsv) {
  // The process id keeps test runs that happen at the same time out of each other's folders, and
  // the removal below clears what an earlier run with the same id left.
  const std::string dir = testing::TempDir() + "/hubhist" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/history");
  qm::IssueRecord ibm = Rec("IBM", 'S', 'D', 2, "12/21/26");
  ibm.field_code = '3';
  ibm.first_day = Day("12/18/26");
  // GE comes first so that IBM is record 2 and a wrong record number would show. The stream is a
  // temporary, closed at the end of the statement, so the bytes are written before they are read
  // back.
  std::ofstream(dir + "/issues.dat", std::ios::binary) << Records({Rec("GE", 'S', 'D'), ibm});
  qm::PriceRecord a, b;
  a.day = Day("12/18/26");
  a.high = 10.5f;
  a.low = 9.25f;
  a.close = 10;
  // Copies the prices of the first day, so only the day and the close differ between the two rows.
  b = a;
  b.day = Day("12/21/26");
  b.close = 10.125f;
  // Three records are written while the issue record counts two, which tests that the count and
  // not the file length decides.
  std::ofstream(dir + "/history/IBM.SQD", std::ios::binary)
      << qm::EncodePriceRecord('3', a) << qm::EncodePriceRecord('3', b)
      << qm::EncodePriceRecord('3', b);  // beyond the count: not shown

  IssueHistory h;
  std::string error;
  ASSERT_TRUE(ReadIssueHistory(dir + "/issues.dat", dir + "/history/", "IBM", 'D', h, error)) << error;
  EXPECT_EQ(h.record_number, 2);
  ASSERT_EQ(h.records.size(), 2u);
  std::ostringstream table, csv;
  PrintHistoryTable(table, h);
  // The close column is six wide because of 10.125, so its heading and the value 10 are padded on
  // the left to match.
  EXPECT_EQ(table.str(),
            "IBM (type S, daily), 2 records in " + dir +
                "/history/IBM.SQD, 2026-12-18 to 2026-12-21\n"
                "      date  high   low   close\n"
                "2026-12-18  10.5  9.25      10\n"
                "2026-12-21  10.5  9.25  10.125\n");
  PrintHistoryCsv(csv, h);
  EXPECT_EQ(csv.str(), "date,high,low,close\r\n2026-12-18,10.5,9.25,10\r\n2026-12-21,10.5,9.25,10.125\r\n");
  // The folder holds IBM only as a daily issue, so the error must also list the period that does
  // exist.
  EXPECT_FALSE(ReadIssueHistory(dir + "/issues.dat", dir + "/history/", "IBM", 'M', h, error));
  EXPECT_EQ(error, "no issue named IBM of period M in " + dir + "/issues.dat (IBM has records of period D)");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hub
