// Price files as users have them, made up for the tests that run the host
// over a --data-dir folder: a stock's trading days as traded across its
// splits (the days before a split at new over old shares of the price), in
// the layouts the host itself, downloaders and brokers write, and its splits
// file. The host reads them back as it reads a user's (host/market/
// price_files.h), so a test can hold what the program stored against the
// rows it wrote.
#ifndef QM_TESTS_HARNESS_PRICE_CSV_H_
#define QM_TESTS_HARNESS_PRICE_CSV_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/market/market_days.h"

namespace qm::harness {

// One day of a file, as traded.
struct CsvRow {
  qmhost::Day day = 0;
  double open = 0, high = 0, low = 0, close = 0;
  int64_t volume = 0;
};

// A split as the splits file writes it: on day (yyyy-mm-dd), new shares for
// old.
struct CsvSplit {
  const char* day;
  int new_shares;
  int old_shares;
  const char* ratio;  // as the file writes it: "2:1", "3/2"
};

enum class CsvLayout : int8_t {
  kHost = 0,        // date,open,high,low,close,volume,open_interest
  kDownloader = 1,  // Date,Open,High,Low,Close,Adj Close,Volume; six decimals
  kCloses = 2,      // Date,Close
  kBroker = 3,      // Date,Close/Last,Volume,Open,High,Low; newest first, mm/dd/yyyy, "$", CR LF
};

// The day of yyyy-mm-dd text (a test's own constant: a bad one fails the test).
qmhost::Day IsoDay(const char* text);

// What the prices of day are multiplied by to stand in the latest shares:
// the product of old shares over new of the splits after it.
double LatestShares(const std::vector<CsvSplit>& splits, qmhost::Day day);

// Every trading day from first to last (yyyy-mm-dd) but the gaps (days the
// stock did not trade), prices made from the day's place in the list and
// salt, in cents as traded.
std::vector<CsvRow> MadeUpRows(const char* first, const char* last, int salt, const std::vector<CsvSplit>& splits,
                               const std::vector<const char*>& gaps = {});

// The rows as a file of layout.
std::string CsvText(CsvLayout layout, const std::vector<CsvRow>& rows);

// The splits file: "Date,Ratio" and a row a split.
std::string SplitsText(const std::vector<CsvSplit>& splits);

}  // namespace qm::harness

#endif  // QM_TESTS_HARNESS_PRICE_CSV_H_
