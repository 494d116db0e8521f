// The quote task's working values in one record that its passes share: the
// task's parameters, the batch at hand, the latest reply and the run status.
// RunQuoteTask (quote_task.h) fills it at start and hands it to the passes
// (current quotes, futures, averages, daily closes, headlines), which read and
// change it; it lives for one call of the task.
#ifndef QM_QUOTES_QUOTE_STATE_H_
#define QM_QUOTES_QUOTE_STATE_H_

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "run/issue_entry.h"
#include "run/run.h"
#include "platform/errors.h"

namespace qm {

// Run status: 0 lets the task go on; a negative value stops its passes and
// later chooses the message handed back (RunStatusMessage, request_exchange.h).
inline constexpr int16_t kRunGoOn = 0;
inline constexpr int16_t kRunTimedOut = -1;
inline constexpr int16_t kRunLineLimit = -2;
inline constexpr int16_t kRunEsc = -3;
inline constexpr int16_t kRunCarrierLost = -6;
inline constexpr int16_t kRunNoQuotes = -10;    // "//RQT" answered without "ENTER"
inline constexpr int16_t kRunNoFutures = -11;   // "//FUTURES" answered without "ENTER"
inline constexpr int16_t kRunNoAverages = -12;  // "//QMA" answered without "ENTER"
inline constexpr int16_t kRunListTooLong = -15;
// quotes.dat could not be opened or a line of it written (QuoteTask::file_error
// holds the platform's code): pricing on would only lose more lines.
inline constexpr int16_t kRunFileFailed = -20;


struct QuoteTask {
  // The handler armed at the moment: CommRetryHandler while quotes are priced,
  // CommFailFlagHandler from the headlines on.
  Handler handler;

  std::string letter;             // the task letter; "X" continues a stopped task
  std::string quote_date;         // QuoteDate, mm/dd/yy
  int32_t issue_count = 0;        // IssueCount
  int16_t quote_day = 0;          // QuoteDay, DateToDay(QuoteDate)
  std::string quote_date_digits;  // QuoteDateDigits, DateToNumber(QuoteDate) as digits
  bool quotes_created = false;    // quotes.dat was created (not appended to)

  int16_t run_status = kRunGoOn;  // RunStatus
  int32_t i = 1;                  // the list position: the first issue not yet dealt with

  // The batch at hand (BuildBatch).
  std::string batch_text;  // BatchText
  char batch_type = ' ';   // BatchType
  int32_t batch_start = 1;
  int32_t batch_size = 0;
  std::string pending_list;   // PendingList: futures-database entries, first character a mark
  std::string averages_list;  // AveragesList: averages-database entries, first character a mark
  int16_t futures_flag = 0;   // -1 for a type V batch, 0 for type X

  // The latest reply and how its wait ended (WaitStatus).
  int16_t wait_status = 0;
  std::string reply;

  std::string date_line;  // DateLine
  std::string news_list = " ";  // NewsList: a blank, then 14-character entries
  std::string futures_command = "//FUTURES";  // FuturesCommand; empty once entered
  // Set when TICKVAULT was left for another database: the current-quotes
  // batches that follow enter "//RQT" again, as the futures pass enters
  // "//FUTURES" again, instead of sending their symbols to TICKVAULT.
  bool reenter_current_quotes = false;
  int32_t first_x_position = -1;  // FirstXPosition
  // CollectedLines: the type X results in the order they were stored, waiting
  // for the type X output pass.
  std::vector<std::string> collected_lines;
  int16_t tickvault_used = 0;  // TickvaultUsed: -1 once TICKVAULT was entered
  double decimal_divisor = 1;  // DecimalDivisor of the latest futures reply

  // A current-quotes batch whose reply held no line of its first issue is
  // asked again a bounded number of times (current_quotes.h).
  int32_t unmatched_at = 0;
  int16_t unmatched_repeats = 0;

  // Failures beyond the run status.
  int16_t file_error = 0;         // platform code of the first quotes.dat failure
  int32_t lost_from = INT32_MAX;  // first position whose quotes.dat line was lost
  bool carrier_lost = false;      // some wait of the task saw "NO CARRIER"
};

// The fields of entry p (from 1) of the shared IssueList, blank-padded where
// the entry is short; all blanks for a p outside the list.
char TypeLetterOf(const Run& run, int32_t p);
std::string CodeFieldOf(const Run& run, int32_t p);    // bytes 1-10
std::string SymbolFieldOf(const Run& run, int32_t p);  // bytes 11-20

}  // namespace qm

#endif  // QM_QUOTES_QUOTE_STATE_H_
