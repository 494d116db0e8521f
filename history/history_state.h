// The history task's working values in one record that its passes, page
// readers and update rules share: the task record being moved on, the entry
// and the issue at hand, the issue's columns, the latest reply, the notes and
// the error value. RunHistoryTask (history_task.h) makes it; it lives for one
// call of the task.
#ifndef QM_HISTORY_HISTORY_STATE_H_
#define QM_HISTORY_HISTORY_STATE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "platform/errors.h"
#include "platform/price_history.h"
#include "run/issue_record.h"

namespace qm {

// The error value of an entry: 0 go on; a positive value ends the entry and
// is cleared; a negative one ends the pass and the task (the wait statuses
// -1, -2, -3 and -6 of line/wait.h, and kTechnicalDifficulty).
inline constexpr int16_t kGoOn = 0;
inline constexpr int16_t kEntryGivenUp = 10;
inline constexpr int16_t kRequestRefused = 5;
inline constexpr int16_t kTechnicalDifficulty = -5;

// The four databases, in the order of their passes.
enum class Database : int8_t {
  kQuoteHistory = 0,  // requests begin with ";"
  kAverages = 1,      // "//QMA"
  kFutures = 2,       // "//FUTURES"
  kTickvault = 3,     // "//TICKVAULT"
};

inline constexpr size_t kIssueKeyLength = 10;

struct HistoryTask {
  // The task record as it is moved on; what lastupdt.dat is to hold if a
  // failure of a file stops the task now (the record before the issue at
  // hand, which is redone on resume).
  std::string record;
  std::string safe_record;
  // The entries put into record (PutTaskEntry) since safe_record last took
  // record's entries: bringing it up to date costs the group, not the list.
  std::vector<size_t> entries_put;
  Handler line_handler;  // the line's steps: CommRetryHandler
  Handler file_handler;  // the files' steps: CommSaveTasksHandler(safe_record),
                         // the issue records written first made durable
  // The issues written since lastupdt.dat was last replaced, when that was
  // (Clock), and whether the IssueFile holds records not yet synced.
  int32_t issues_since_checkpoint = 0;
  double checkpoint_clock = 0;
  bool issues_unsynced = false;
  // The group's writes that wait for its end (CommitGroup): the price files
  // written in place and not yet synced, and the issue records that count
  // their records, by record number. A record goes to the IssueFile only
  // once the files are synced, so that it never counts records the disk may
  // not hold; syncing a group's new files together costs the file system far
  // less than a sync after each.
  struct GroupWrite {
    std::string what;  // the PriceFile's path, or the issue record's bytes
    std::string key;   // the issue's key, which a failure is noted under
  };
  std::vector<GroupWrite> files_unsynced;
  std::map<int16_t, GroupWrite> records_unwritten;
  // What lastupdt.dat holds (the record of the last checkpoint, or of the
  // task's start): saved again when a group could not be made durable.
  std::string checkpoint_record;

  int16_t today = 0;
  int16_t speed_threshold = 0;
  int32_t loops_per_second = 0;
  std::string notes;  // HistoryNotes
  // Entries of the record finished and saved, finished since the last save,
  // and in all: the progress told after each issue saved.
  int32_t entries_done = 0;
  int32_t entries_finished_unsaved = 0;
  int32_t entry_count = 0;
  int16_t error_value = kGoOn;
  std::string request;  // the request text: a database entry to send, or "done"
  bool quote_history_unavailable = false;
  // Each PriceFile name (without HistoryPath) of the IssueFile's records and
  // the first record number that names it: the one issue it belongs to.
  std::map<std::string, int16_t> file_holders;
  // By entry: the futures pass took it and could not fetch it, the database
  // being closed; it waits for the next run, whatever pass comes after.
  std::vector<bool> awaiting_futures;
  std::string issue_key = std::string(kIssueKeyLength, ' ');
  Database db = Database::kQuoteHistory;

  // The latest reply.
  int16_t status = 0;
  bool retried = false;  // the latest request was asked a second time
  std::string reply;
  bool carrier_lost = false;  // some reply saw "NO CARRIER"

  // The entry at hand.
  size_t k = 0;
  HistoryEntry entry;
  HistoryEntry entry_at_start;  // as it stood when the pass took it
  bool new_issue = false;
  bool last_of_issue = false;

  // The issue at hand: its record and columns, shared by the consecutive
  // entries of the pass that name it (its group).
  bool issue_ready = false;  // the record was read and the columns sized
  IssueRecord issue;
  std::string issue_bytes;   // the record as it was read
  int16_t stored_count = 0;  // record count when the issue was prepared
  int16_t requested_start = 0;  // the range the group's entries ask for
  int16_t requested_end = 0;
  int16_t range_start = 0;  // the column origin
  int16_t range_end = 0;
  int32_t column_top = 0;
  bool append_mode = false;
  int16_t append_after = 0;  // in AppendMode the stored last day: no row up to it is written
  // The split notices the issue's pages announced, oldest day first: each
  // multiplies the prices of the lines dated before its day by its factor.
  struct SplitNotice {
    int16_t day = 0;
    float factor = 1;
  };
  std::vector<SplitNotice> notices;
  std::string price_file;
  HistoryColumns columns;
  bool group_has_data = false;  // some entry of the group filled rows

  // Reading one entry's pages.
  int16_t fetch_from = 0;  // the from day the quote-history rounds stop at
  int16_t earliest_day = 0;
  int16_t page_count = 0;
  int16_t last_day_read = 0;
  // A day on which a page's line met a record loaded from the file: the
  // record and the line's prices (split_basis.h); day 0 for none. The newest
  // such day and the oldest.
  struct Comparison {
    int16_t day = 0;
    PriceRecord stored;
    PriceRecord page;
  };
  Comparison newest_compared;
  Comparison oldest_compared;
  // The columns as the entry found them, kept while its file holds nothing
  // (DropUnfinishedFirstFetch).
  HistoryColumns columns_at_start;
  bool group_had_data = false;
  // The earliest day this entry's pages delivered with a price, and the
  // earliest with anything (a "NOT TRADED" day included); 0 for none.
  int16_t first_priced = 0;
  int16_t first_delivered = 0;
  bool rounds_ran = false;
  // Futures pages: the price code of the latest page.
  char price_code = ' ';
  // TICKVAULT pages.
  // The day after which the quote history told every split of the report's
  // days (split_years.h); kNoDay when it told them all, or had none to tell.
  int16_t splits_told_after = 0;
  bool page_read = false;
  bool regular_line_read = false;
  bool data_received = false;
};

// Every change of task.record's entries goes through here, so that the
// safe record can follow it (AdvanceSafeRecord).
inline void PutTaskEntry(HistoryTask& task, size_t k, const HistoryEntry& entry) {
  PutEntry(task.record, k, entry);
  task.entries_put.push_back(k);
}

// The safe record becomes the record as it stands, to be saved.
inline void AdvanceSafeRecord(HistoryTask& task) {
  if (task.safe_record.size() != task.record.size()) {
    task.safe_record = RecordToSave(task.record);
  } else {
    for (const size_t k : task.entries_put) SaveEntry(task.safe_record, task.record, k);
  }
  task.entries_put.clear();
}

}  // namespace qm

#endif  // QM_HISTORY_HISTORY_STATE_H_
