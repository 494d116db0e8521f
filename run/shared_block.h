// The block of shared values the menu program hands over at start and gets
// back at the end: the user's settings, one task record and the issue list.
// Texts are 8-bit strings of the PC code page, integers 16-bit signed. The
// block file that carries it (block_file.h) keeps the menu program's own
// values beside these, untouched.
#ifndef QM_RUN_SHARED_BLOCK_H_
#define QM_RUN_SHARED_BLOCK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/issue_entry.h"
#include "run/issue_record.h"

namespace qm {

// A phone entry (Phone1, Phone2) is one network digit, then the number as
// the modem dials it. Any digit but these two logs on through Telenet.
inline constexpr char kTymnetNetworkDigit = '1';
inline constexpr char kTelenetNetworkDigit = '2';
inline constexpr char kManualNetworkDigit = '3';  // a direct line, logged on by hand

// How a run ended, handed back in RunOutcome beside the shared values, so
// that a menu program can tell a run that could not log on from one whose
// line could not be opened or that the user left. The task's own result is
// in TaskRecord, UpdateFlag and the files it wrote.
inline constexpr std::string_view kOutcomeTaskRun = "task run";  // logged on; the task ran
inline constexpr std::string_view kOutcomeNoLogon = "no logon";  // dialled, could not log on
inline constexpr std::string_view kOutcomeLineNotOpened = "line not opened";
inline constexpr std::string_view kOutcomeNoNumbers = "no phone numbers";
inline constexpr std::string_view kOutcomeLeft = "left";  // the user ended it before logon

struct SharedBlock {
  std::string AutoRunText;
  int16_t AutoRunCount = 0;
  int16_t UpdateFlag = 0;
  std::string DataPath;
  std::string LastReply;
  int16_t BackColor = 0;
  std::string Cr = "\r";
  std::string AbortMark;
  std::string EscKey = "\x1b";
  std::string NextPageKey = std::string("\0Q", 2);
  std::string RestartKey = std::string("\0G", 2);
  std::string Password;
  std::string Phone1;
  std::string Phone2;
  std::string BaudCode;
  std::string ComPort = "1";
  std::string DialMode;
  std::string DialPrefix;
  std::string ConnectText;
  std::string HangUpCommand;
  std::string ResetCommand;
  std::string HistoryPath;
  std::string TaskRecord;
  std::string IssueRecord = std::string(kIssueRecordLength, ' ');
  std::vector<std::string> IssueList;  // entries of kIssueEntryLength bytes
  int16_t KeepWindow = 0;

  // Beside the menu program's values: the issue file opened as channel 3, and
  // the values that name the service on the networks.
  std::string IssueFile;
  std::string TelenetHostCommand = "C QMKHOST";
  std::string TymnetLoginText = "QMKLINK;;";
  std::string ServiceName = "QUENMARKE";
  // Written by the run driver for the menu program, each about this run
  // only (emptied at its start): a kOutcome text; the system's error text
  // when the line could not be opened; why the last call did not log on
  // ("password not accepted", "busy", ... line/call_failure.h) when none
  // did; and the notes text the task handed back (the notes screen's, the
  // retrieval log's), so that the menu program can tell each issue's fate.
  std::string RunOutcome;
  std::string LineError;
  std::string LogonError;
  std::string RunNotes;
  // Keeps the TICKVAULT history pages in page mode (a Cr after each page)
  // however fast the machine measures: set from QMLINK_PAGE_MODE=1 by
  // qmlink's main, so that both page modes can be used and tested.
  bool ForcePageMode = false;
};

}  // namespace qm

#endif  // QM_RUN_SHARED_BLOCK_H_
