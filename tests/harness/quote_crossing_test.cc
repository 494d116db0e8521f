// A quote run whose issue list goes back and forth between the databases
// (a stock after a future, after an average, after a Tickvault close),
// against the service host, whose databases read only their own requests:
// every issue gets its priced line, so the program enters the database each
// batch needs.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "run/issue_entry.h"
#include "run/last_update.h"
#include "tests/harness/package_run.h"

namespace qm::harness {
namespace {

bool Priced(const std::string& line) {
  for (const char* note : {"symbol in error", "no pricing", "date not available", "NOT FOUND", "INVALID"}) {
    if (line.find(note) != std::string::npos) return false;
  }
  return line.find_first_of("123456789", 9) != std::string::npos;
}

TEST(QuoteCrossingTest, EveryIssueOfAListThatCrossesTheDatabasesIsPriced) {
  const std::vector<IssueEntry> issues = {
      {'S', "IBM", ' ', "IBM"},         {'V', "CRUDE", ' ', "CLF27    4"}, {'S', "MSFT", ' ', "MSFT"},
      {'X', "GOLD", ' ', "GCG27"},      {'X', "DOWIND", ' ', "IND"},       {'S', "GE", ' ', "GE"},
      {'W', "XOM", ' ', "XOM"},         {'M', "FMAGX", ' ', "FMAGX"},      {'X', "DOW65", ' ', "65"},
      {'B', "ATT8.75", ' ', "T8.75"},   {'V', "CRUDE2", ' ', "CLG27    4"}, {'T', "TB10Y", ' ', "TB10Y"},
  };
  std::vector<std::string> entries;
  for (const IssueEntry& e : issues) entries.push_back(EncodeIssueEntry(e));
  Disk disk = PackageDisk();
  SharedBlock shared = PackageBlock();
  WriteQuoteTask(shared, 'C', kQuoteDate, entries, true);
  const RunOutcome run = RunQmlink(disk, shared, {});
  for (const std::string& n : run.host_notes) EXPECT_EQ(n.find("invalid query"), std::string::npos) << n;

  const std::vector<std::string> lines = TextLines(disk["quotes.dat"]);
  for (const IssueEntry& e : issues) {
    std::string code = std::string(1, e.type) + e.code;
    code.resize(9, ' ');
    int found = 0;
    for (const std::string& line : lines) {
      if (line.compare(0, code.size(), code) != 0) continue;
      ++found;
      EXPECT_TRUE(Priced(line)) << line;
    }
    EXPECT_EQ(found, 1) << code << "\n" << run.screen;
  }
  EXPECT_EQ(disk.count(LastUpdatePath(shared)), 0u);
}

}  // namespace
}  // namespace qm::harness
