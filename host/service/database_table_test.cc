#include "host/service/database_table.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/service/databases.h"
#include "host/service/page_text.h"
#include "host/line/test_caller.h"

namespace qmhost {
namespace {

bool Holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// A database made for the test: entered with "//COUNT", it counts the lines
// typed in it; its state is made anew on each entry.
struct Counter {
  int lines = 0;
};

std::any NewCounter() { return Counter{}; }
std::string CounterOpening(DatabaseCall&) { return "COUNTING\r\nENTER COUNT"; }
std::string CounterPrompt(const DatabaseCall& call) {
  return "ENTER COUNT " + std::to_string(StateOf<Counter>(call).lines + 1);
}
std::string CounterLine(DatabaseCall& call, std::string_view) {
  Counter& c = StateOf<Counter>(call);
  ++c.lines;
  return "LINE " + std::to_string(c.lines) + "\r\n" + CounterPrompt(call);
}
std::string CounterDown(DatabaseCall&, std::string_view) { return "COUNTER OFF, try again"; }

// A request database, asked with "!" from anywhere and answered with the
// prompt of where the caller is.
std::string BangLine(DatabaseCall& call, std::string_view q) {
  return "BANG " + std::string(q.substr(1)) + "\r\n" + PromptHere(call);
}
std::string BangDown(DatabaseCall& call, std::string_view) { return "NO BANG TODAY\r\n" + PromptHere(call); }

DatabaseEntry CounterEntry() {
  DatabaseEntry e;
  e.name = "//COUNT";
  e.prefix = "//COUNT";
  e.new_state = NewCounter;
  e.opening = CounterOpening;
  e.prompt = CounterPrompt;
  e.line = CounterLine;
  e.unavailable = CounterDown;
  return e;
}

DatabaseEntry BangEntry() {
  DatabaseEntry e;
  e.name = "//BANG";
  e.prefix = "!";
  e.form = EntryForm::kRequest;
  e.line = BangLine;
  e.unavailable = BangDown;
  return e;
}

HostConfig ConfigWithTestDatabases(std::vector<std::string> unavailable = {}) {
  auto host = std::make_shared<DatabaseHost>();
  host->market = std::make_shared<Market>();
  EXPECT_TRUE(ParseIsoDate("2026-12-22", host->settings.today));
  host->settings.unavailable = std::move(unavailable);
  host->table = DatabaseTable();
  host->table.push_back(CounterEntry());
  host->table.push_back(BangEntry());
  HostConfig config;
  config.connect_delay = 0;
  AddDatabaseHost(host, config.service);
  return config;
}

TEST(DatabaseTableTest, EveryEntryIsComplete) {
  std::set<std::string_view> names, prefixes;
  for (const DatabaseEntry& e : DatabaseTable()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_TRUE(prefixes.insert(e.prefix).second) << e.prefix;
    EXPECT_EQ(e.name.substr(0, 2), "//") << e.name;
    EXPECT_NE(e.line, nullptr) << e.name;
    EXPECT_NE(e.unavailable, nullptr) << e.name;
    if (e.form == EntryForm::kEntered) {
      EXPECT_EQ(e.prefix, e.name);
      EXPECT_NE(e.opening, nullptr) << e.name;
      EXPECT_NE(e.prompt, nullptr) << e.name;
    }
  }
  // The lists of names come from the table.
  EXPECT_EQ(AllDatabaseNames().size(), DatabaseTable().size());
  for (const std::string& n : DatabaseNames())
    EXPECT_NE(std::find(AllDatabaseNames().begin(), AllDatabaseNames().end(), n), AllDatabaseNames().end());
}

TEST(DatabaseTableTest, AnAddedEntryIsEnteredPromptedAndKeepsItsOwnState) {
  TestCaller c(ConfigWithTestDatabases());
  ASSERT_TRUE(DirectLogOn(c));
  EXPECT_TRUE(Holds(AskService(c, "//count"), "ENTER COUNT"));
  EXPECT_TRUE(Holds(AskService(c, "A"), "LINE 1\rENTER COUNT 2"));
  EXPECT_TRUE(Holds(AskService(c, "B"), "LINE 2\rENTER COUNT 3"));
  // Top-level requests end with its prompt, and leave its state alone.
  EXPECT_TRUE(Holds(AskService(c, ",DATE"), "ENTER COUNT 3\x1e"));
  EXPECT_TRUE(Holds(AskService(c, ".IBM 01"), "ENTER COUNT 3\x1e"));
  EXPECT_TRUE(Holds(AskService(c, "!X"), "BANG X\rENTER COUNT 3\x1e"));
  EXPECT_TRUE(Holds(AskService(c, "C"), "LINE 3"));
  // Another database and back: entering again starts its state anew.
  EXPECT_TRUE(Holds(AskService(c, "//RQT"), "ENTER SYMBOLS"));
  EXPECT_TRUE(Holds(AskService(c, "!Y"), "BANG Y\rENTER SYMBOLS\x1e"));
  EXPECT_TRUE(Holds(AskService(c, "//COUNT"), "ENTER COUNT"));
  EXPECT_TRUE(Holds(AskService(c, "D"), "LINE 1"));
}

TEST(DatabaseTableTest, EachEntryIsUnavailableInItsOwnWay) {
  TestCaller c(ConfigWithTestDatabases({"//COUNT", "//BANG"}));
  ASSERT_TRUE(DirectLogOn(c));
  EXPECT_TRUE(Holds(AskService(c, "//RQT"), "ENTER SYMBOLS"));
  // A request database that is down answers where the caller is.
  EXPECT_TRUE(Holds(AskService(c, "!Z"), "NO BANG TODAY\rENTER SYMBOLS\x1e"));
  EXPECT_TRUE(Holds(AskService(c, "IBM"), "00'S"));
  // An entered one that is down leaves the caller at the top.
  const std::string down = AskService(c, "//COUNT");
  EXPECT_TRUE(Holds(down, "COUNTER OFF"));
  EXPECT_FALSE(Holds(down, "ENTER"));
  EXPECT_TRUE(Holds(AskService(c, "A"), "INVALID QUERY"));
}

}  // namespace
}  // namespace qmhost
