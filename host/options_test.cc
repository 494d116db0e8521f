/*
 * Checks how ParseOptions turns argument lists into an Options, and that UsageText names the
 * switches. The tests go from the defaults, through accepted values and the forms they are stored
 * in, to command lines that must fail with a message. Parsing works on strings alone, so a folder
 * such as /tmp/prices need not exist. Some tests parse several times into one Options, so their
 * later checks also depend on what a new parse does with earlier results.
 */
#include "host/options.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/service/databases.h"

namespace qmhost {
namespace {

// With --stdio as the one argument, the other fields checked here show their defaults. The values
// are written out, so a changed default has to be changed here too; only the phone book is
// compared with its source, DefaultPhoneBook().
TEST(OptionsTest, DefaultsAreWhatTheProgramExpects) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--stdio"}, o, error)) << error;
  EXPECT_EQ(o.mode, ServeMode::kStdio);
  EXPECT_EQ(o.config.connect_speed, 2400);
  EXPECT_DOUBLE_EQ(o.config.connect_delay, 2.0);
  EXPECT_DOUBLE_EQ(o.pace_baud, 0);
  EXPECT_EQ(o.config.networks.telenet_host, "QMKHOST");
  EXPECT_EQ(o.config.networks.tymnet_login, "QMKLINK");
  EXPECT_EQ(o.config.service.name, "QUENMARKE");
  EXPECT_EQ(o.config.service.passwords, std::vector<std::string>{"DEMO123456"});
  EXPECT_EQ(o.config.phone_book, DefaultPhoneBook());
  EXPECT_FALSE(o.verbose);
}

TEST(OptionsTest, EveryOptionTakesItsValue) {
  Options o;
  std::string error;
  // Mixes the two spellings of a value, "--speed=1200" and "--connect-delay" followed by "0", so
  // both have to work.
  ASSERT_TRUE(ParseOptions({"--listen", "127.0.0.1:0", "--speed=1200", "--connect-delay", "0",
                            "--pace", "2400", "--number", "555-1234=Telenet", "--number",
                            "5550101=busy", "--user", "SECRET0001", "--user=SECRET0002",
                            "--service-name", "OTHER", "--telenet-host", "HOST2",
                            "--tymnet-login", "LOGIN2", "-v"},
                           o, error))
      << error;
  EXPECT_EQ(o.mode, ServeMode::kListen);
  EXPECT_EQ(o.listen_address, "127.0.0.1");
  EXPECT_EQ(o.listen_port, 0);
  EXPECT_EQ(o.config.connect_speed, 1200);
  EXPECT_DOUBLE_EQ(o.config.connect_delay, 0);
  EXPECT_DOUBLE_EQ(o.pace_baud, 2400);
  // Given as "555-1234=Telenet": the number is stored without its hyphen, and the destination is
  // recognised despite its capital.
  EXPECT_EQ(o.config.phone_book.at("5551234"), Destination::kTelenet);
  EXPECT_EQ(o.config.phone_book.at("5550101"), Destination::kBusy);
  // --user adds to the default password and does not replace it; the one default and two options
  // give three entries, in that order.
  EXPECT_EQ(o.config.service.passwords,
            (std::vector<std::string>{"DEMO123456", "SECRET0001", "SECRET0002"}));
  EXPECT_EQ(o.config.service.name, "OTHER");
  EXPECT_EQ(o.config.networks.telenet_host, "HOST2");
  EXPECT_EQ(o.config.networks.tymnet_login, "LOGIN2");
  EXPECT_TRUE(o.verbose);
}

TEST(OptionsTest, ListenTakesLocalhostAndAPort) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--listen", "localhost:2323"}, o, error)) << error;
  // The name becomes its dotted address while parsing. Another host name is an error, as
  // example.com:23 shows in BadCommandLinesAreRefused.
  EXPECT_EQ(o.listen_address, "127.0.0.1");
  EXPECT_EQ(o.listen_port, 2323);
}

TEST(OptionsTest, DatabaseOptionsAndTheirDefaults) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--stdio"}, o, error)) << error;
  EXPECT_EQ(o.seed, kDefaultSeed);
  EXPECT_TRUE(o.data_dir.empty());
  EXPECT_FALSE(o.today_given);
  EXPECT_TRUE(o.unavailable.empty());
  // The defaults have to be negative because 0 is a real setting, which --mute-after=0 below must
  // keep. A negative count cannot be given: "--drop-after -1" is refused.
  EXPECT_LT(o.config.service.drop_after, 0);
  EXPECT_LT(o.config.service.mute_after, 0);

  ASSERT_TRUE(ParseOptions({"--stdio", "--seed", "42", "--data-dir", "/tmp/prices", "--today",
                            "2026-12-22", "--drop-after", "3", "--mute-after=0", "--no-enter"},
                           o, error))
      << error;
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.data_dir, "/tmp/prices");
  EXPECT_TRUE(o.today_given);
  // The option takes year-month-day, and SlashDate shows that the stored Day is the same date. The
  // slashed form is refused as input.
  EXPECT_EQ(SlashDate(o.today), "12/22/26");
  EXPECT_EQ(o.config.service.drop_after, 3);
  EXPECT_EQ(o.config.service.mute_after, 0);
  // Without a value, --no-enter stands for the whole list that DatabaseNames() gives.
  EXPECT_EQ(o.unavailable, DatabaseNames());

  // o still holds the full list from the parse before, yet exactly two names are expected, so a
  // parse must not add to an earlier one's list.
  ASSERT_TRUE(ParseOptions({"--stdio", "--no-enter=rqt,//QMA"}, o, error)) << error;
  EXPECT_EQ(o.unavailable, (std::vector<std::string>{"//RQT", "//QMA"}));
  for (const char* option : {"--seed", "--data-dir", "--today", "--drop-after", "--mute-after",
                             "--no-enter"})
    EXPECT_NE(UsageText().find(option), std::string::npos) << option;
}

TEST(OptionsTest, TheHistoryDatabasesFaultSwitches) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--stdio"}, o, error)) << error;
  EXPECT_FALSE(o.technical_difficulty);
  ASSERT_TRUE(ParseOptions({"--stdio", "--technical-difficulty", "--unavailable=PV,futures"}, o, error))
      << error;
  EXPECT_TRUE(o.technical_difficulty);
  EXPECT_EQ(o.unavailable, (std::vector<std::string>{"//PV", "//FUTURES"}));
  EXPECT_FALSE(ParseOptions({"--stdio", "--technical-difficulty=1"}, o, error));
  // PV passes --unavailable above, so the two options accept different sets of names.
  EXPECT_FALSE(ParseOptions({"--stdio", "--no-enter=PV"}, o, error));  // not entered
  for (const char* option : {"--technical-difficulty", "--unavailable", "PV"})
    EXPECT_NE(UsageText().find(option), std::string::npos) << option;
}

TEST(OptionsTest, CheckReadsTheDataFolderInsteadOfServing) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--check", "--data-dir", "/tmp/prices", "-v"}, o, error)) << error;
  EXPECT_EQ(o.mode, ServeMode::kCheck);
  EXPECT_EQ(o.data_dir, "/tmp/prices");
  EXPECT_TRUE(o.verbose);
  // o still has the data_dir of the parse above, and --check alone must fail all the same: the
  // folder has to be among the arguments of this parse.
  EXPECT_FALSE(ParseOptions({"--check"}, o, error));
  EXPECT_NE(error.find("--check reads the folder of --data-dir DIR"), std::string::npos) << error;
}

TEST(OptionsTest, HelpNeedsNoMode) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--help"}, o, error)) << error;
  EXPECT_TRUE(o.help);
  EXPECT_NE(UsageText().find("--connect-delay"), std::string::npos);
}

TEST(OptionsTest, BadCommandLinesAreRefused) {
  // Where a list begins with --stdio, the mode is settled and the error lies in what follows. Port
  // 65536 is one above the 16-bit limit, and 2026-02-30 is well formed but no calendar day. "nan"
  // compares false with every bound, so a plain test for less than 0 would let it pass. The
  // 20-digit seed would still fit uint64_t, which ends at 18446744073709551615, so the accepted
  // range is narrower than the field's type.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--stdio", "--listen", "127.0.0.1:0"},
      {"--bogus", "--stdio"},
      {"--stdio", "extra"},
      {"--listen"},
      {"--listen", "127.0.0.1"},
      {"--listen", "example.com:23"},
      {"--listen", "127.0.0.1:65536"},
      {"--listen", "127.0.0.1:-1"},
      {"--stdio", "--speed", "fast"},
      {"--stdio", "--speed", "100"},
      {"--stdio", "--connect-delay", "-1"},
      {"--stdio", "--connect-delay", "nan"},
      {"--stdio", "--pace", "5"},
      {"--stdio", "--number", "5551234"},
      {"--stdio", "--number", "=telenet"},
      {"--stdio", "--number", "5551234=modem"},
      {"--stdio", "--number", "55x1234=telenet"},
      {"--stdio", "--user", ""},
      {"--stdio", "--user", "HAS BLANK"},
      {"--stdio", "--user", std::string(40, 'P')},
      {"--stdio", "--tymnet-login", "A;B"},
      {"--stdio=yes"},
      {"--stdio", "--seed", "-1"},
      {"--stdio", "--seed", "12345678901234567890"},
      {"--stdio", "--today", "12/22/26"},
      {"--stdio", "--today", "2026-02-30"},
      {"--stdio", "--drop-after", "-1"},
      {"--stdio", "--mute-after", "many"},
      {"--stdio", "--no-enter=PV"},
      {"--stdio", "--no-enter=RQT,"},
      {"--stdio", "--data-dir="},
      {"--check"},
      {"--check", "--stdio", "--data-dir", "/tmp/prices"},
  };
  for (const auto& args : cases) {
    // New for each case, so that a message left by one case cannot satisfy the check on the next.
    Options o;
    std::string error;
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_FALSE(ParseOptions(args, o, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

// The command line knows the databases by the table's names
// (database_table.h): --help lists every entry's prefix, and --unavailable
// and --no-enter take the names, whatever the case and with or without "//".
TEST(DatabaseTableTest, UnavailableTakesTheNamesOfTheTable) {
  for (const DatabaseEntry& e : DatabaseTable())
    EXPECT_NE(UsageText().find(e.prefix), std::string::npos) << e.prefix;
  // A name given twice is listed once, and names from --unavailable and --no-enter gather in one
  // list. An empty name, as after the comma in "RQT,", is an error.
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::vector<std::string> unavailable;
  } cases[] = {
      {{"--unavailable=RQT"}, true, {"//RQT"}},
      {{"--unavailable", "tickvault,//QMA"}, true, {"//TICKVAULT", "//QMA"}},
      {{"--unavailable=QMA,QMA"}, true, {"//QMA"}},
      {{"--unavailable=RQT", "--no-enter=QMA"}, true, {"//RQT", "//QMA"}},
      {{"--unavailable"}, false, {}},
      {{"--unavailable="}, false, {}},
      {{"--unavailable=RQT,"}, false, {}},
      {{"--unavailable=NOSUCH"}, false, {}},
  };
  for (const Case& k : cases) {
    // --stdio comes first so that a lacking mode is never the reason for a failure; args[1] is
    // then the case's own first argument, which labels a failed check.
    std::vector<std::string> args = {"--stdio"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    Options o;
    std::string error;
    EXPECT_EQ(ParseOptions(args, o, error), k.ok) << args[1];
    if (k.ok) {
      EXPECT_EQ(o.unavailable, k.unavailable) << args[1];
    } else {
      EXPECT_FALSE(error.empty()) << args[1];
    }
  }
}

}  // namespace
}  // namespace qmhost
