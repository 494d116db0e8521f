/*
 * Converts price records between their packed file bytes and columns indexed by day, week or
 * month. One layout table drives both encoding and decoding, so a field's offset is stated once.
 * Loading reads the whole file, decodes the counted records, turns each day into a row number and
 * puts the record there. The columns must be sized beforehand, because records whose row falls
 * outside them are counted and dropped.
 */
#include "platform/price_history.h"

#include <cmath>
#include <cstring>

#include "platform/byte_fields.h"
#include "platform/dates.h"

namespace qm {

namespace {

// Offsets by FieldCode digit, as the package's files have always had them.
constexpr PriceLayout kLayouts[] = {
    // code len fields     vol  oi  high low close open
    {'1', 6, "S", -1, -1, -1, -1, 2, -1},
    {'2', 10, "SV", 2, -1, -1, -1, 6, -1},
    {'3', 14, "HLS", -1, -1, 2, 6, 10, -1},
    {'4', 18, "HLSV", 2, -1, 6, 10, 14, -1},
    {'5', 18, "HLSO", -1, -1, 2, 6, 10, 14},
    {'6', 22, "HLSOI", -1, 2, 6, 10, 14, 18},
    {'7', 22, "HLSOV", 2, -1, 6, 10, 14, 18},
    {'8', 26, "HLSOIV", 2, 6, 10, 14, 18, 22},
    {'9', 10, "IV", 6, 2, -1, -1, -1, -1},
};

// Copies the bit pattern through memcpy, which avoids reading a float through an integer pointer;
// GetSingle reverses it the same way.
void PutSingle(std::string& out, size_t at, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  PutUint32(out, at, u);
}

float GetSingle(std::string_view in, size_t at) {
  const uint32_t u = GetUint32(in, at);
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace

// The digit indexes the table directly, so kLayouts has to stay in digit order: '1' is entry 0 and
// the fallback, entry 3, is '4'.
const PriceLayout& LayoutFor(char field_code) {
  if (field_code >= '1' && field_code <= '9') return kLayouts[field_code - '1'];
  return kLayouts[3];
}

// The result has to agree with the length in kLayouts, because DecodePriceFile steps by this value
// while DecodePriceRecord cuts by the table's.
int32_t PriceRecordLength(char field_code) {
  const int32_t d = field_code >= '0' && field_code <= '9' ? field_code - '0' : 0;
  int32_t length = 4 * d + 2;
  if (length == 2) length = 18;
  if (length == 38) length = 10;
  // This test must come before the next one: '8' starts at 34 and becomes 26 below, and would lose
  // 4 more if it were tested here afterwards. '6' goes from 26 to 22 here.
  if (length == 22 || length == 26) length -= 4;
  if (length == 30 || length == 34) length -= 8;
  return length;
}

int32_t WholeNumber(float value) {
  const double v = std::nearbyint(static_cast<double>(value));
  // Only NaN differs from itself. It would pass both range tests below and reach a cast that is
  // undefined for it.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string EncodePriceRecord(char field_code, const PriceRecord& r) {
  const PriceLayout& l = LayoutFor(field_code);
  std::string out(static_cast<size_t>(l.length), '\0');
  PutInt16(out, 0, r.day);
  if (l.volume >= 0) PutUint32(out, static_cast<size_t>(l.volume), static_cast<uint32_t>(r.volume));
  if (l.open_interest >= 0)
    PutUint32(out, static_cast<size_t>(l.open_interest), static_cast<uint32_t>(r.open_interest));
  if (l.high >= 0) PutSingle(out, static_cast<size_t>(l.high), r.high);
  if (l.low >= 0) PutSingle(out, static_cast<size_t>(l.low), r.low);
  if (l.close >= 0) PutSingle(out, static_cast<size_t>(l.close), r.close);
  if (l.open >= 0) PutSingle(out, static_cast<size_t>(l.open), r.open);
  return out;
}

PriceRecord DecodePriceRecord(char field_code, std::string_view bytes) {
  const PriceLayout& l = LayoutFor(field_code);
  std::string in(bytes.substr(0, static_cast<size_t>(l.length)));
  // Padding to the full length keeps every offset below inside the string, even for empty input.
  in.resize(static_cast<size_t>(l.length), '\0');
  PriceRecord r;
  r.day = GetInt16(in, 0);
  if (l.volume >= 0) r.volume = static_cast<int32_t>(GetUint32(in, static_cast<size_t>(l.volume)));
  if (l.open_interest >= 0)
    r.open_interest = static_cast<int32_t>(GetUint32(in, static_cast<size_t>(l.open_interest)));
  if (l.high >= 0) r.high = GetSingle(in, static_cast<size_t>(l.high));
  if (l.low >= 0) r.low = GetSingle(in, static_cast<size_t>(l.low));
  if (l.close >= 0) r.close = GetSingle(in, static_cast<size_t>(l.close));
  if (l.open >= 0) r.open = GetSingle(in, static_cast<size_t>(l.open));
  return r;
}

std::vector<PriceRecord> DecodePriceFile(char field_code, std::string_view bytes, int32_t count) {
  const auto length = static_cast<size_t>(PriceRecordLength(field_code));
  std::vector<PriceRecord> records;
  // A record counts only when all its bytes are present: with 6-byte records, 20 bytes give three
  // and the last 2 bytes are ignored. A zero or negative count gives none.
  for (int32_t n = 0; n < count && (static_cast<size_t>(n) + 1) * length <= bytes.size(); ++n)
    records.push_back(DecodePriceRecord(field_code, bytes.substr(static_cast<size_t>(n) * length, length)));
  return records;
}

void HistoryColumns::Size(int32_t top) {
  // The top row is included, so a top of 30 makes 31 rows. Whatever the columns held before is
  // wiped.
  const size_t rows = top < 0 ? 0 : static_cast<size_t>(top) + 1;
  day.assign(rows, 0);
  for (std::vector<float>* c : {&volume, &open_interest, &close, &high, &low, &open})
    c->assign(rows, 0.0f);
  stored.assign(rows, 0);
}

PriceRecord HistoryColumns::Record(int32_t row) const {
  const auto i = static_cast<size_t>(row);
  PriceRecord r;
  r.day = day[i];
  r.volume = WholeNumber(volume[i]);
  r.open_interest = WholeNumber(open_interest[i]);
  r.high = high[i];
  r.low = low[i];
  r.close = close[i];
  r.open = open[i];
  return r;
}

// The row must satisfy HasRow, as the index is not checked here. The stored mark is left alone;
// LoadHistory sets it separately.
void HistoryColumns::Put(int32_t row, const PriceRecord& r) {
  const auto i = static_cast<size_t>(row);
  day[i] = r.day;
  volume[i] = static_cast<float>(r.volume);
  open_interest[i] = static_cast<float>(r.open_interest);
  high[i] = r.high;
  low[i] = r.low;
  close[i] = r.close;
  open[i] = r.open;
}

int32_t YearOf(int16_t day) {
  const CalendarDate date = DayToCalendar(day);
  return date.year == 0 ? 0 : date.year - 1900;
}

int32_t HistoryRow(char period, int16_t day, int16_t origin) {
  if (day < kFirstDay) return -1;
  if (period == 'M') {
    const CalendarDate date = DayToCalendar(day);
    // Months return before the origin is looked at. December 1999 gives 29 * 14 + 11 = 417, and
    // January 2000 gives 420.
    return (date.year - 1970) * 14 + date.month - 1;
  }
  if (day < origin) return -1;
  if (period == 'W') {
    // Calendar weeks, Monday first: day 5 is a Monday. Counting days from the
    // origin instead would put a week that ends on a Thursday (before a
    // holiday Friday) into the row of the week before when the origin is a
    // Friday.
    const auto week = [](int32_t d) { return (d + 2) / 7; };
    // Adding 2 makes the quotient change on Mondays: day 4 gives 6 / 7 = 0 and day 5 gives 7 / 7 =
    // 1. A negative origin counts as day 0, which lies in week 0.
    return week(day) - week(origin < 0 ? 0 : origin);
  }
  return day - origin;
}

int32_t ColumnTopFor(char period, int16_t range_start, int16_t range_end) {
  if (period == 'M') return (YearOf(range_end) - 69) * 14;
  // Dividing by 5 instead of 7 leaves spare rows: 20 days give a top of 5, though they reach at
  // most three calendar weeks past the first.
  if (period == 'W') return (int32_t{range_end} - range_start) / 5 + 1;
  return int32_t{range_end} - range_start + 1;
}

LoadedHistory LoadHistory(Platform& p, const std::string& path, char field_code, char period,
                          int32_t count, int16_t origin, HistoryColumns& columns,
                          int16_t last_day) {
  LoadedHistory loaded;
  // With nothing to read the file is not even opened, so a missing one is not reported as short.
  if (count <= 0) return loaded;
  int handle = -1;
  try {
    handle = p.FileOpen(path, FileAccess::kRead);
  } catch (const PlatformError& e) {
    if (e.code != kErrFileNotFound) throw;
    loaded.short_file = true;
    return loaded;
  }
  std::string bytes;
  try {
    bytes = p.FileReadAt(handle, 0, static_cast<size_t>(p.FileSize(handle)));
  } catch (const PlatformError&) {
    // The handle is closed before the exception goes on, so a failed read does not leave it open.
    p.FileClose(handle);
    throw;
  }
  p.FileClose(handle);
  std::vector<PriceRecord> records = DecodePriceFile(field_code, bytes, count);
  loaded.read = static_cast<int32_t>(records.size());
  loaded.short_file = loaded.read < count;
  // Since count is above 0 and the file is not short, records has at least one entry and back() is
  // valid.
  if (!loaded.short_file && last_day > 0 && records.back().day != last_day) {
    // The byte count serves as an upper bound on the number of records; decoding stops where the
    // bytes do.
    const std::vector<PriceRecord> all =
        DecodePriceFile(field_code, bytes, static_cast<int32_t>(bytes.size()));
    size_t end = records.size();
    while (end < all.size() && all[end].day > all[end - 1].day && all[end].day <= last_day) {
      // The increment makes end the exclusive bound of the records to keep. If last_day never
      // turns up, records stays as the count gave it.
      if (all[end++].day == last_day) {
        records.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
    }
  }
  loaded.read = static_cast<int32_t>(records.size());
  for (const PriceRecord& r : records) {
    const int32_t row = HistoryRow(period, r.day, origin);
    // This also rejects the -1 that HistoryRow returns for days without a row.
    if (!columns.HasRow(row)) {
      ++loaded.left_out;
      continue;
    }
    // When two records fall in the same week or month, the later one replaces the earlier, yet
    // both count as read.
    columns.Put(row, r);
    columns.stored[static_cast<size_t>(row)] = kRowLoaded;
  }
  return loaded;
}

}  // namespace qm
