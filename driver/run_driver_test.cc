/*
 * Drives RunDriver from the dial menu to the hand-back on a fake platform whose scripted replies
 * play the far end of the line. Keys and replies are queued before the call, because RunDriver
 * returns only when the run is over. The checks then read what the run left behind: the text sent,
 * the screen rows, the files and the shared block. Tests that loop over cases build a fresh
 * platform and copy the fixture's block for each case, so that no case sees another's keys, files
 * or counters.
 */
#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include "driver/run_driver_testing.h"
#include "history/history_entry.h"
#include "platform/dates.h"
#include "platform/fake_platform.h"
#include "platform/files.h"
#include "platform/library.h"
#include "run/issue_record.h"

namespace qm {
namespace {

// A run on the fake platform with the settings a package starts with, and a
// peer that plays the modem, Telenet and the service, written from the texts
// the dialogues wait for.
class RunDriverTest : public testing::Test {
 protected:
  RunDriverTest() : shared(testing_driver::PackageSettings()), ctx(fake, shared) {
    // Eight characters, so more than the 6 an automated run asks of a second entry before it calls
    // it.
    shared.Phone2 = "15550101";
    // A value no scripted reply contains, so a test can tell the menu program's own text from what
    // the line's waits left in LastReply.
    shared.LastReply = "menu value";
  }

  // The static forms take the platform to script, for tests that build their own in a loop; the
  // forms without an argument script the fixture's.
  static void ModemAnswers(FakePlatform& f) { testing_driver::ModemAnswers(f); }
  static void TelenetAndServiceAnswer(FakePlatform& f) { testing_driver::TelenetAndServiceAnswer(f); }
  void ModemAnswers() { ModemAnswers(fake); }
  void TelenetAndServiceAnswer() { TelenetAndServiceAnswer(fake); }
  // Looks at one row at a time, so text that runs over from one row to the next is not found.
  bool ScreenHas(const std::string& text) const {
    for (int r = 1; r <= kScreenRows; ++r)
      if (fake.Row(r).find(text) != std::string::npos) return true;
    return false;
  }

  // ctx keeps references to fake and shared, so it must stay declared after them: members are
  // built in the order of their declaration.
  FakePlatform fake;
  SharedBlock shared;
  qm::Run ctx;
};

TEST_F(RunDriverTest, EscAtTheDialMenuOpensNoLineAndDeletesTheContinuationRecord) {
  // The letter "a" is one of the three (a, t, d) for which an end by the user deletes the current
  // folder's lastupdt.dat.
  shared.TaskRecord = "a12/22/26 3";
  fake.files["lastupdt.dat"] = "a12/22/26 3";
  fake.PressKey(kEsc);
  RunDriver(ctx);
  EXPECT_EQ(fake.line_opens, 0);
  EXPECT_EQ(fake.files.count("lastupdt.dat"), 0u);
  // LastReply is saved only after a modem reset, and this run never gets that far, so the
  // hand-back replaces "menu value" with the empty string.
  EXPECT_EQ(shared.LastReply, "");  // the saved reply, still empty
  EXPECT_EQ(shared.TaskRecord, "a12/22/26 3");
}

TEST_F(RunDriverTest, EscKeepsTheContinuationRecordForOtherLetters) {
  // These are quote letters too, but outside the a, t, d group, so the same Esc must leave the
  // file in place.
  for (const char* record : {"C12/22/26 3", "X12/22/26 3", "l12/22/26 3"}) {
    FakePlatform f;
    SharedBlock s = shared;
    s.TaskRecord = record;
    f.files["lastupdt.dat"] = "x";
    f.PressKey(kEsc);
    qm::Run r(f, s);
    RunDriver(r);
    EXPECT_EQ(f.files.count("lastupdt.dat"), 1u) << record;
  }
}

TEST_F(RunDriverTest, NoPhoneNumbersInAnAutomatedRunAbortsIt) {
  shared.Phone1.clear();
  shared.Phone2.clear();
  shared.AutoRunCount = 3;
  shared.AutoRunText = "nightly";
  fake.keys_end_when_used_up = true;
  RunDriver(ctx);
  EXPECT_EQ(fake.Text(22, 9, 64), "Use System Setup to enter phone numbers.");
  EXPECT_EQ(fake.Text(23, 9, 64), "Automated Run aborted.");
  EXPECT_EQ(fake.Text(24, 9, 64), "Press any key for menu...");
  // A count of 0 rather than 3 - 4 = -1 shows that the run did not leave through kAutoEnd, which
  // lowers it by 4.
  EXPECT_EQ(shared.AutoRunCount, 0);
  EXPECT_EQ(shared.AutoRunText, "");
  EXPECT_EQ(fake.line_opens, 0);
}

TEST_F(RunDriverTest, ALineThatCannotBeOpenedShowsStatus300AndWaitsForAKey) {
  shared.AutoRunCount = 1;  // the key is awaited in an automated run too
  fake.open_fails = true;
  // The key comes only after 100 on the fake clock. The elapsed time below proves that the run
  // waited for it, and the empty key queue that it was read.
  fake.PressKey("x", 100);
  RunDriver(ctx);
  EXPECT_EQ(fake.Text(21, 9, 64), "The program had trouble opening a communications line. Please");
  EXPECT_GE(fake.elapsed, 100);
  EXPECT_TRUE(fake.keys.empty());
  // The open was tried and failed, so this counter stands for opens that succeeded.
  EXPECT_EQ(fake.line_opens, 0);
}

TEST_F(RunDriverTest, OpenTextCarriesPortAndSpeed) {
  struct Case {
    const char* baud_code;
    const char* want;
  };
  // Only "1" and "2" select a higher speed. "3", an unknown code such as "0" and an empty code all
  // fall through to 300.
  const Case cases[] = {{"1", "com2:1200,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS"},
                        {"2", "com2:2400,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS"},
                        {"3", "com2:300,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS"},
                        {"0", "com2:300,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS"},
                        {"", "com2:300,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS"}};
  for (const Case& c : cases) EXPECT_EQ(OpenTextFor("2", c.baud_code), c.want) << c.baud_code;
}

TEST_F(RunDriverTest, NoTaskRunLogsOnThroughTelenetAndDisconnects) {
  TelenetAndServiceAnswer();
  // Picks the first number at the dial menu. No key is queued for the closing message, so that
  // wait has to end without one.
  fake.PressKey("1");
  fake.keys_end_when_used_up = true;
  RunDriver(ctx);
  EXPECT_EQ(fake.line_settings.baud, 2400);
  EXPECT_NE(fake.sent.find("DEMO123456\r"), std::string::npos);
  // The hang-up texts are searched for from this position on, which proves their order: the
  // service gets "DISC" before the modem is told to hang up.
  const size_t disc = fake.sent.find("DISC\r");
  ASSERT_NE(disc, std::string::npos);
  EXPECT_NE(fake.sent.find("+++", disc), std::string::npos);
  EXPECT_NE(fake.sent.find("ATH0\r", disc), std::string::npos);
  EXPECT_EQ(fake.Text(22, 9, 64), "Retrieval complete. No problems noted.");
  EXPECT_EQ(fake.Text(23, 9, 64), "Press any key for menu.");
  EXPECT_EQ(shared.TaskRecord, "");
  EXPECT_EQ(shared.LastReply, "menu value");
  EXPECT_FALSE(fake.LineIsOpen());
  // The password went out on the line, as checked above, but must not show on any row of the
  // screen.
  EXPECT_FALSE(ScreenHas("DEMO123456"));
}

TEST_F(RunDriverTest, TaskLetterHClosesTheLineWithoutDisc) {
  TelenetAndServiceAnswer();
  // ResultOfNoTask reads a leading "h" as a lost carrier, so Finish only closes the line and skips
  // both "DISC" and the hang-up. Nothing follows the letter, so there are no notes either.
  shared.TaskRecord = "h";
  fake.PressKey("1");
  fake.keys_end_when_used_up = true;
  RunDriver(ctx);
  EXPECT_NE(fake.sent.find("DEMO123456\r"), std::string::npos);
  EXPECT_EQ(fake.sent.find("DISC"), std::string::npos);
  EXPECT_EQ(fake.sent.find("ATH0"), std::string::npos);
  EXPECT_FALSE(fake.LineIsOpen());
  EXPECT_EQ(shared.TaskRecord, "");
}

TEST_F(RunDriverTest, NoAnswerAsksDialOrReturn) {
  ModemAnswers();  // the modem answers the reset, but the number never connects
  shared.Phone1 = "25559999";
  fake.PressKey("1");
  // The delay keeps "R" back until the dial has given up and the D/R question is asked. "R" ends
  // the run, hence one open; "D" would lead back to the dial menu.
  fake.PressKey("R", 200);
  RunDriver(ctx);
  EXPECT_EQ(fake.Text(21, 9, 64), "The number called did not answer. Do you want to dial another");
  EXPECT_EQ(fake.line_opens, 1);
  EXPECT_FALSE(fake.LineIsOpen());
}

TEST_F(RunDriverTest, AutomatedLogonFailureTriesPhone2OnceThenGivesUp) {
  ModemAnswers();
  // Phone2 has to connect so that it fails at the logon. An unanswered dial would go back to
  // kChoose instead, and Phone1 would be called again.
  fake.Reply("ATDT5550101\r", "\r\nCONNECT 2400\r\n", 2);
  shared.AutoRunCount = 2;
  shared.Phone2 = "15550101";
  fake.keys_end_when_used_up = true;
  RunDriver(ctx);
  // Telenet never prompts on Phone1; Tymnet never answers on Phone2.
  EXPECT_NE(fake.sent.find("ATDT5550102\r"), std::string::npos);
  EXPECT_NE(fake.sent.find("ATDT5550101\r"), std::string::npos);
  // One open for each call: after Phone1's logon fails, OpenDialLogon closes the line and goes
  // round again with the second entry. Giving up then lowers the count once, 2 - 4 = -2.
  EXPECT_EQ(fake.line_opens, 2);
  EXPECT_EQ(shared.AutoRunCount, -2);
}

// Counts matches that do not overlap. The needle must not be empty, or the search would never move
// forward.
int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

TEST_F(RunDriverTest, AnAutomatedRunCallsEachEntryThreeTimesAtMostThenGivesUp) {
  const struct {
    const char* name;
    std::string phone2;
    int phone1_calls;  // "ATDT5559999"
    int phone2_calls;  // "ATDT5559998"
  } cases[] = {
      {"two numbers", "15559998", 3, 3},
      {"a second entry too short to count", "155599", 3, 0},
      // The second entry counts by its place, whatever it holds.
      {"the same number twice", "25559999", 6, 0},
  };
  // No call is answered, so the entries take turns until each has had its three. "155599" has
  // exactly 6 characters and is not called. With equal entries each place still gets three calls,
  // which makes 3 + 3 = 6 to one number.
  for (const auto& c : cases) {
    FakePlatform f;
    SharedBlock s = shared;
    s.Phone1 = "25559999";
    s.Phone2 = c.phone2;
    s.AutoRunCount = 2;
    ModemAnswers(f);
    f.keys_end_when_used_up = true;  // nobody can press Esc
    qm::Run r(f, s);
    RunDriver(r);
    // The dialled text is the entry without its first digit, which selects the network: "25559999"
    // is sent as "ATDT5559999".
    EXPECT_EQ(Count(f.sent, "ATDT5559999\r"), c.phone1_calls) << c.name;
    EXPECT_EQ(Count(f.sent, "ATDT5559998\r"), c.phone2_calls) << c.name;
    EXPECT_EQ(s.AutoRunCount, -2) << c.name;
    // The whole file is compared, so this also proves that six failed calls leave a single log
    // entry. The time begins after 39 characters, the 17 of the sentence and 22 blanks.
    EXPECT_EQ(f.files["autolog.dat"],
              "Could not log on." + std::string(22, ' ') + f.TimeText() +
                  "  12-22-2026\r\n  automated run ended; at most 3 calls to each number; the "
                  "last: no answer\r\n")
        << c.name;
    EXPECT_EQ(s.RunOutcome, kOutcomeNoLogon) << c.name;
    EXPECT_EQ(s.LogonError, "no answer") << c.name;
  }
}

TEST_F(RunDriverTest, EqualEntriesWhoseLogonFailsAreEachTriedOnce) {
  // An expired password: the service refuses it every time.
  shared.Phone2 = shared.Phone1;
  shared.AutoRunCount = 1;
  // Scripts the conversation twice, once for each entry's call, with three refusals of the
  // password in each. That gives the two dials and 2 * 3 = 6 passwords counted below.
  for (int k = 0; k < 2; ++k) {
    ModemAnswers();
    fake.Reply("\r", "\r\nTELENET\r\n212 12A\r\n\r\nTERMINAL=", 0.2);
    fake.Reply("D1\r", "D1\r\n\r\n@", 0.2);
    fake.Reply("C QMKHOST\r", "C QMKHOST\r\nQMKHOST CONNECTED\r\n???", 0.5);
    fake.Reply("QUENMARKE\r", "\r\nPASSWORD\r\n@@@@@@@@@@@@\r", 0.3);
    for (int n = 0; n < 3; ++n)
      fake.Reply("DEMO123456\r", "\r\nEXPIRED\r\n@@@@@@@@@@@@\r", 0.3);
  }
  fake.keys_end_when_used_up = true;
  RunDriver(ctx);
  EXPECT_EQ(Count(fake.sent, "ATDT5550102\r"), 2);
  EXPECT_EQ(Count(fake.sent, "DEMO123456\r"), 6);
  EXPECT_EQ(shared.AutoRunCount, -3);
  EXPECT_EQ(fake.files["autolog.dat"].substr(0, 17), "Could not log on.");
  // The log and the block name the cause the screen showed.
  EXPECT_NE(fake.files["autolog.dat"].find("; the last: password not accepted\r\n"),
            std::string::npos);
  EXPECT_EQ(shared.LogonError, "password not accepted");
}

TEST_F(RunDriverTest, TheMenuProgramsLastReplyComesBackAfterARedial) {
  shared.Phone1 = "25559999";  // never answers
  // Begins with 2 so that the second call logs on through Telenet, the network the scripted peer
  // plays.
  shared.Phone2 = "25550102";
  shared.AutoRunCount = 1;
  // The refused dial counts as no answer. An automated run answers the D/R question with "D" by
  // itself, and the next turn falls to Phone2.
  fake.Reply("ATDT5559999\r", "\r\nNO CARRIER\r\n", 1);
  TelenetAndServiceAnswer();
  fake.keys_end_when_used_up = true;
  RunDriver(ctx);
  EXPECT_EQ(Count(fake.sent, "ATDT"), 2);
  EXPECT_NE(fake.sent.find("DISC\r"), std::string::npos);
  // By the second pass LastReply holds text received during the first call. Only the copy saved on
  // the first pass can give "menu value" back.
  EXPECT_EQ(shared.LastReply, "menu value");
}

TEST_F(RunDriverTest, IssuesAQuoteTaskPassedOverAreLoggedUnderTheirCodes) {
  TelenetAndServiceAnswer();
  fake.Reply(",DATE\r", "\r\nDATE     12/22/26\r\nENTER QUERY\x1e", 0.5);
  fake.Reply("//RQT\r", "\r\nENTER SYMBOLS\r\n\x1e", 0.5);
  shared.AutoRunCount = 1;
  shared.TaskRecord = "C12/22/261";
  // One issue, for which nothing scripted here gives a price, so it has to appear in the logged
  // notes.
  shared.IssueList = {EncodeIssueEntry(IssueEntry{'Q', "ODDITY", ' ', "ODD"})};
  fake.keys_end_when_used_up = true;
  RunDriver(ctx);
  const std::string log = fake.files["autolog.dat"];
  EXPECT_NE(log.find("Retrieval complete."), std::string::npos) << log;
  EXPECT_NE(log.find("Retrieval notes....\r\nODDITY     request problem\r\n"), std::string::npos)
      << log;
  EXPECT_EQ(shared.TaskRecord, "C12/22/26updat");
}

TEST_F(RunDriverTest, EscWhileDiallingAnAutomatedRunEndsItAtMinusFour) {
  ModemAnswers();
  shared.Phone1 = "25559999";
  shared.AutoRunCount = 5;
  // Pressed while the number is being dialled. OpenDialLogon then sets the count to 0 before
  // kAutoEnd takes 4 off, so the result is -4 and not 5 - 4 = 1.
  fake.PressKey(kEsc, 10);
  RunDriver(ctx);
  EXPECT_EQ(shared.AutoRunCount, -4);
}

TEST_F(RunDriverTest, OneLetterRecordsThatNameNoTaskEndWithTheClosingMessage) {
  // Task letters are case-sensitive: "c" is not "C", "x" is not "X".
  for (const char* record : {"n", "c", "x", "S"}) {
    FakePlatform f;
    SharedBlock s = shared;
    s.TaskRecord = record;
    TelenetAndServiceAnswer(f);
    f.PressKey("1");
    f.keys_end_when_used_up = true;
    qm::Run r(f, s);
    RunDriver(r);
    EXPECT_NE(f.sent.find("DISC\r"), std::string::npos) << record;
    EXPECT_EQ(f.Text(22, 9, 64), "Retrieval complete. No problems noted.") << record;
    EXPECT_EQ(s.TaskRecord, "") << record;
  }
}

TEST_F(RunDriverTest, AQuoteTaskHandsBackItsFirstNineCharactersAndUpdat) {
  struct Case {
    const char* record;
    const char* want;
  };
  // The first nine characters are the letter and the eight of the date, so "C12/22/260" loses its
  // last "0" before "updat" is added.
  const Case cases[] = {
      {"C12/22/260", "C12/22/26updat"},
      {"l12/22/2600", "l12/22/26updat"},
      {"C12", "C12updat"},  // shorter than nine: whole, then "updat"
  };
  for (const Case& c : cases) {
    FakePlatform f;
    SharedBlock s = shared;
    s.TaskRecord = c.record;
    TelenetAndServiceAnswer(f);
    f.Reply(",DATE\r", "\r\nDATE     12/22/26\r\nENTER QUERY\x1e", 0.5);
    f.PressKey("1");
    f.keys_end_when_used_up = true;
    qm::Run r(f, s);
    RunDriver(r);
    EXPECT_EQ(s.TaskRecord, c.want) << c.record;
    EXPECT_NE(f.sent.find("DISC\r"), std::string::npos) << c.record;
  }
}

// The history letters run the history task; an automated run logs its
// completion and waits for no key.
TEST_F(RunDriverTest, AHistoryTaskRunsForNAndSAndAnAutomatedOneLogsItsEnd) {
  for (const char* letter : {"N", "s"}) {
    FakePlatform f;
    SharedBlock s = shared;
    IssueRecord ibm;
    ibm.name = "IBM";
    ibm.type = 'S';
    ibm.symbol = "IBM";
    f.files["issues.dat"] = EncodeIssueRecord(ibm);
    // The issue file is opened here because RunDriver expects its caller to have done so, as main
    // does for a real run.
    OpenFile(f, kChannelIssues, "issues.dat", FileMode::kRandom, int32_t{kIssueRecordLength});
    s.TaskRecord = std::string(letter) + " " +
                   EncodeHistoryEntry(HistoryEntry{'D', 'S', 1, DateToDay("12/21/26"),
                                                   DateToDay("12/21/26"), kMarkerNone});
    // Makes the run automated, so RunTask marks the history task as handled and Finish neither
    // prints the closing message nor waits. No key is queued here to end such a wait.
    s.AutoRunCount = 1;
    TelenetAndServiceAnswer(f);
    f.Reply(";IBM 12/21/26\r",
            "\r\nDATE  HIGH  LOW  CLOSE  VOL 00/S\r\n12/21/26    125.50    123.25    124.75\r\n\x1e",
            0.5);
    qm::Run r(f, s);
    RunDriver(r);
    EXPECT_EQ(s.TaskRecord, "") << letter;
    EXPECT_EQ(s.UpdateFlag, -1) << letter;
    EXPECT_EQ(f.files["IBM.SQD"].size(), 18u) << letter;
    // 19 is the length of "Retrieval complete."; the time that follows it is left out of the
    // comparison.
    EXPECT_EQ(f.files["autolog.dat"].substr(0, 19), "Retrieval complete.") << letter;
    EXPECT_NE(f.sent.find("DISC\r"), std::string::npos) << letter;
    EXPECT_FALSE(ScreenHas("Press any key for menu.")) << letter;
  }
}

}  // namespace
}  // namespace qm
