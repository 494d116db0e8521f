// Price history files and the columns they are merged in. Each issue and
// period has one PriceFile: fixed-length PriceRecords in ascending day order,
// numbered from 1, with no header (the issue record keeps the count), laid
// out as the FieldCode chooses. The history task gathers an issue in
// HistoryColumns, one row per day (daily), calendar week (weekly) or month
// (monthly), fills it from the file with LoadHistory, and writes the rows
// back; hub reads a file to show it.
#ifndef QM_PLATFORM_PRICE_HISTORY_H_
#define QM_PLATFORM_PRICE_HISTORY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dates.h"
#include "platform/platform.h"

namespace qm {

// One record as the program sees it. Volume and open interest are whole
// numbers in the file; the prices are singles.
struct PriceRecord {
  int16_t day = 0;
  int32_t volume = 0;
  int32_t open_interest = 0;
  float high = 0;
  float low = 0;
  float close = 0;
  float open = 0;
};

// Where a FieldCode's record keeps each field: byte offsets, -1 for a field
// the layout does not hold. The day is always at 0.
struct PriceLayout {
  char code;           // the FieldCode digit this layout belongs to
  int32_t length;      // record length in bytes
  const char* fields;  // the field letters asked of the futures database
  int8_t volume, open_interest, high, low, close, open;
};

// The layout of a FieldCode "1" to "9"; any other character is read as "4".
const PriceLayout& LayoutFor(char field_code);
// The record length of a FieldCode: 4 * digit + 2, then 2 -> 18, 38 -> 10,
// 22 and 26 less 4, 30 and 34 less 8 (a non-digit counts as 0).
int32_t PriceRecordLength(char field_code);

// The record's bytes in the layout of field_code: day and whole numbers as
// little-endian integers, prices as little-endian singles.
std::string EncodePriceRecord(char field_code, const PriceRecord& record);
// A record from its bytes (a shorter text reads as if zero-padded); fields
// the layout does not hold are 0.
PriceRecord DecodePriceRecord(char field_code, std::string_view bytes);
// Records 1 to count of a file's bytes; fewer when the bytes end sooner.
std::vector<PriceRecord> DecodePriceFile(char field_code, std::string_view bytes, int32_t count);

// A single volume or open interest as the whole number a file stores: rounded
// half to even, held within the 32-bit range.
int32_t WholeNumber(float value);

// A row of HistoryColumns::stored that holds a record as loaded from the
// file (0: a row no load filled, or one a page has replaced since).
inline constexpr uint8_t kRowLoaded = 1;

// The seven work columns and, beside them, whether a row holds a record that
// was loaded from the file and that no page has replaced since.
struct HistoryColumns {
  std::vector<int16_t> day;  // 0 = no data in the row
  std::vector<float> volume, open_interest, close, high, low, open;
  std::vector<uint8_t> stored;

  // Rows 0 to top, all zero; top below 0 gives no rows.
  void Size(int32_t top);
  // The highest row index; -1 when there are none.
  int32_t Top() const { return static_cast<int32_t>(day.size()) - 1; }
  bool HasRow(int32_t row) const { return row >= 0 && row <= Top(); }

  // The row as a record, and a record put into a row (its day included).
  PriceRecord Record(int32_t row) const;
  void Put(int32_t row, const PriceRecord& record);
};

// Years since 1900 of a day (70 for 1970, 126 for 2026); 0 for no day. The
// monthly rows, the monthly requests and their marker bytes count in it.
int32_t YearOf(int16_t day);

// The row of day for a period: daily day - origin; weekly the calendar weeks
// (Monday to Sunday) from origin's week to day's; monthly
// (YearOf(day) - 70) * 14 + month - 1, whatever the origin (14 row slots a
// year, 12 used). -1 for no day and for a day before the origin (daily and
// weekly). Any letter but "W" and "M" is daily.
int32_t HistoryRow(char period, int16_t day, int16_t origin);

// The highest row the columns of a range need: daily end - start + 1, weekly
// (end - start) / 5 + 1, monthly (YearOf(end) - 69) * 14.
int32_t ColumnTopFor(char period, int16_t range_start, int16_t range_end);

// What LoadHistory found.
struct LoadedHistory {
  int32_t read = 0;       // records read from the file
  int32_t left_out = 0;   // of those, records whose row lies outside the columns
  bool short_file = false;  // the file is missing or holds fewer than count
};

// Puts records 1 to count of the PriceFile at path (laid out by field_code)
// into the rows of columns that HistoryRow(period, day, origin) gives them,
// marking each such row stored. A record with no day or a row outside the
// columns is left out; a missing or shorter file gives what it has. Throws
// PlatformError for any other failure of the file.
//
// last_day is the issue record's last day. When record count is not that
// day's, the file was rewritten with days inserted and the run stopped before
// the issue record followed: the records after it, as long as their days
// rise, up to the one of last_day are read too, so that no stored record is
// lost from the count. (Records beyond a consistent count are left over from
// a longer history and are never read.)
LoadedHistory LoadHistory(Platform& p, const std::string& path, char field_code, char period,
                          int32_t count, int16_t origin, HistoryColumns& columns,
                          int16_t last_day = kNoDay);

}  // namespace qm

#endif  // QM_PLATFORM_PRICE_HISTORY_H_
