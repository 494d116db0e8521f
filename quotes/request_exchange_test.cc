/*
 * Runs the request step, its retry forms and the stop messages against a scripted service with a
 * fake screen, keyboard and clock. The fixture tests call ExchangeRequest directly and compare
 * what was sent, shown and stored. The table tests build a new Session for each row, so that
 * statuses, queued answers and counts from one row cannot reach the next, and they print the row's
 * name or value when a check fails.
 */
#include "quotes/request_exchange.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/library.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Answer;
using testing_quotes::Page;
using testing_quotes::QuoteTaskTest;
using testing_quotes::Session;

using RequestExchangeTest = QuoteTaskTest;

TEST_F(RequestExchangeTest, ShowsTheRequestSendsItAndGathersTheReplyToTheEndMark) {
  // The mark arrives in a chunk of its own; the reply is complete with it.
  fake.Reply(",DATE\r", "DATE     12/22/26 14:05\r", 1);
  fake.Reply("", std::string(1, testing_quotes::kMark), 2);
  // The shown text differs from the request, so the checks can tell what went out on the line from
  // what went to the screen.
  ExchangeRequest(run, task, ",DATE", 20, ",DATE shown");
  EXPECT_EQ(fake.sent, ",DATE\r");
  EXPECT_EQ(fake.Text(22, 9, 30), "Request: ,DATE shown");
  EXPECT_EQ(task.wait_status, kReplyDone);
  // The end mark, \x1e, is kept as the last character of the stored reply.
  EXPECT_EQ(task.reply, "DATE     12/22/26 14:05\r\x1e");
  // The reply scrolled in the line window, under the rule of row 2.
  EXPECT_EQ(fake.Text(3, 1, 23), "DATE     12/22/26 14:05");
  EXPECT_NE(fake.Text(2, 1), "");
}

TEST_F(RequestExchangeTest, ControlCharactersBelow28LeaveTheReplyButTheMarksStay) {
  // The literals are split because a hex escape takes in every hex digit after it: \x07 would
  // swallow the B and \x1c the C. Line feed and \x07 are dropped from the reply, while CR,
  // although also below 28, stays.
  service.On("//QMNEWS", std::string("A\n\x07" "B\x1c" "C\x1d\r\x1e"));
  ExchangeRequest(run, task, "//QMNEWS", 40, "//QMNEWS");
  EXPECT_EQ(task.reply, "AB\x1c" "C\x1d\r\x1e");
}

// How each form reacts to the way its waits end: the answers to the first
// and (when made) second attempt, what is sent, and what is left.
TEST(RequestFormsTest, EachFormRetriesAndSetsTheRunStatusAsItShould) {
  enum End { kOk, kSilent, kTooLong, kEscape, kDrop };
  // ends holds one entry for each attempt expected, so its length equals sends in every row. A
  // run_status of 0 means that MakeRequest left the field alone.
  struct Case {
    const char* name;
    RequestForm form;
    std::vector<End> ends;
    const char* retry_shown;
    int sends;
    bool complete;
    int16_t run_status;
    const char* last_shown;
  };
  // The mixed rows prove that the last attempt's status wins: too long and then silent gives -1,
  // silent and then too long gives -2. The news and headline rows expect 0 even where the wait
  // failed.
  const Case cases[] = {
      {"entry ok", RequestForm::kEntry, {kOk}, "", 1, true, 0, "Request: //RQT"},
      {"entry retried", RequestForm::kEntry, {kSilent, kOk}, "", 2, true, 0,
       "Request: //RQT retry"},
      {"entry retry fails", RequestForm::kEntry, {kSilent, kSilent}, "", 2, false, -1,
       "Request: //RQT retry"},
      {"entry line limit twice", RequestForm::kEntry, {kTooLong, kTooLong}, "", 2, false, -2,
       "Request: //RQT retry"},
      {"entry line limit then silence", RequestForm::kEntry, {kTooLong, kSilent}, "", 2, false,
       -1, "Request: //RQT retry"},
      {"entry Esc: no retry", RequestForm::kEntry, {kEscape}, "", 1, false, -3, "Request: //RQT"},
      {"entry carrier: no retry", RequestForm::kEntry, {kDrop}, "", 1, false, -6,
       "Request: //RQT"},
      {"entry retry Esc", RequestForm::kEntry, {kSilent, kEscape}, "", 2, false, -3,
       "Request: //RQT retry"},
      {"entry fixed retry text", RequestForm::kEntry, {kSilent, kOk}, "//FUTURES retry", 2, true,
       0, "Request: //FUTURES retry"},
      {"item retried", RequestForm::kItem, {kTooLong, kOk}, "", 2, true, 0,
       "Request: //RQT retry"},
      {"item fails", RequestForm::kItem, {kSilent, kTooLong}, "", 2, false, -2,
       "Request: //RQT retry"},
      {"once ok", RequestForm::kOnce, {kOk}, "", 1, true, 0, "Request: //RQT"},
      {"once silent", RequestForm::kOnce, {kSilent}, "", 1, false, -1, "Request: //RQT"},
      {"once too long", RequestForm::kOnce, {kTooLong}, "", 1, false, -2, "Request: //RQT"},
      {"news entry silent", RequestForm::kNewsEntry, {kSilent}, "", 1, false, 0,
       "Request: //RQT"},
      {"news entry carrier", RequestForm::kNewsEntry, {kDrop}, "", 1, false, 0,
       "Request: //RQT"},
      {"headline retried", RequestForm::kHeadline, {kSilent, kOk}, "", 2, true, 0,
       "Request: //RQT retry"},
      {"headline fails", RequestForm::kHeadline, {kSilent, kSilent}, "", 2, false, 0,
       "Request: //RQT retry"},
      {"headline Esc", RequestForm::kHeadline, {kEscape}, "", 1, false, 0, "Request: //RQT"},
  };
  // More lines than the limit of 20 passed to MakeRequest below, and without an end mark nothing
  // completes the reply before that limit is reached.
  std::string too_long;  // 25 lines, no end mark
  for (int k = 0; k < 25; ++k) too_long += "line\r";
  for (const Case& c : cases) {
    Session s;
    double at = 0;
    // Answers for the same request are used up in the order they are added, the first by the first
    // attempt and the second by the retry, so all of them are set before MakeRequest runs.
    for (End e : c.ends) {
      switch (e) {
        case kOk: s.service.On("//RQT", "ENTER QUOTE\r\x1e"); break;
        case kSilent: s.service.On("//RQT", ""); break;
        case kTooLong: s.service.On("//RQT", too_long); break;
        case kEscape:
          s.service.On("//RQT", "");
          // The empty answer keeps the line silent, so the key is what ends this wait, 5 seconds
          // into the attempt and well before the 40 idle seconds are over.
          s.fake.PressKey(kEsc, at + 5);
          break;
        case kDrop: s.service.On("//RQT", Answer{"", true}); break;
      }
      // One second more than the idle limit, which puts the next attempt's key after the first
      // wait has run out. In "entry retry Esc" the key is due at 41 + 5 = 46 seconds, during the
      // retry.
      at += 41;
    }
    const bool complete = MakeRequest(s.run, s.task, "//RQT", 20, c.form, c.retry_shown);
    EXPECT_EQ(complete, c.complete) << c.name;
    EXPECT_EQ(static_cast<int>(s.service.requests.size()), c.sends) << c.name;
    EXPECT_EQ(s.task.run_status, c.run_status) << c.name;
    EXPECT_EQ(s.fake.Text(22, 9, 40), c.last_shown) << c.name;
    // The loss is flagged in kNewsEntry too, although that form leaves run_status at 0.
    EXPECT_EQ(s.task.carrier_lost, c.ends.back() == kDrop) << c.name;
  }
}

TEST(RunStatusTest, EveryStatusHasItsMessage) {
  const struct {
    int16_t status;
    const char* message;
  } cases[] = {
      {-1, "communications problem"},
      {-2, "communications problem"},
      {-3, "<Esc> pressed"},
      {-6, "carrier lost"},
      {-10, "//RQT not available. Retry later."},
      {-11, "//FUTURES not available. Retry later."},
      {-12, "//QMA not available. Retry later."},
      {-13, "//TICKVAULT not available. Retry later."},
      {-15, "communications problem"},
      {-7, "communications problem"},
      {kRunFileFailed, "communications problem"},
  };
  for (const auto& c : cases) {
    Session s;
    // Starts above 0 so that a reset can be seen.
    s.shared.AutoRunCount = 3;
    s.task.run_status = c.status;
    // Without this the message would end in kListLost and lose its "Retry later".
    s.task.record_written = true;  // a record of the task's own
    EXPECT_EQ(HandBackMessage(s.run, s.task), std::string("xx") + c.message) << c.status;
    // Only Esc keeps an automated run from being resumed.
    EXPECT_EQ(s.shared.AutoRunCount, c.status == kRunEsc ? 0 : 3) << c.status;
  }
}

TEST(RunStatusTest, AFailedQuotesFileNamesTheDiskProblem) {
  const struct {
    int16_t code;
    const char* message;
  } cases[] = {
      {kErrDiskFull, "disk full"},
      {kErrWriteProtected, "disk write-protected"},
      {kErrPermission, "disk write-protected"},
      {kErrMedia, "disk media error"},
      {kErrPathNotFound, "communications problem"},
  };
  for (const auto& c : cases) {
    Session s;
    s.task.run_status = kRunNoFutures;  // a later status does not hide the disk
    // Only the code is set and file_detail keeps its default, so the expected text is the one
    // FileFailureMessage gives for the code.
    s.task.file_error = c.code;
    s.task.record_written = true;  // a record of the task's own
    EXPECT_EQ(HandBackMessage(s.run, s.task), std::string("xx") + c.message) << c.code;
  }
}

TEST(RunStatusTest, WithoutAContinuationTheMessageSaysTheListMustBeRunAgain) {
  const struct {
    int16_t status;
    int16_t file_error;
    // The three rows take the three ways through the suffix test: "disk full" is shorter than ".
    // Retry later.", the futures text ends in it and loses it, and "communications problem" is
    // longer but ends otherwise.
    const char* message;
  } cases[] = {
      {kRunFileFailed, kErrDiskFull, "disk full; rest of list lost, run it again"},
      {kRunNoFutures, 0, "//FUTURES not available; rest of list lost, run it again"},
      {kRunTimedOut, 0, "communications problem; rest of list lost, run it again"},
  };
  for (const auto& c : cases) {
    Session s;
    s.task.run_status = c.status;
    s.task.file_error = c.file_error;
    EXPECT_EQ(HandBackMessage(s.run, s.task), std::string("xx") + c.message) << c.message;
  }
}

}  // namespace
}  // namespace qm
