/*
 * Builds the text lines of the history pages by column. Each line starts from its date or heading,
 * and the other pieces are then placed by the column they start or end at. The constants below
 * must therefore stay in step with the positions a reader cuts at.
 */
#include "host/service/history_lines.h"

#include <cmath>

#include "host/service/page_text.h"

namespace qmhost {

namespace {

constexpr size_t kValueColumn = 11;
constexpr size_t kHighEnd = 19;
constexpr size_t kLowEnd = 29;
constexpr size_t kCloseEnd = 39;
constexpr size_t kVolumeEnd = 50;

}  // namespace

std::string HistoryHeader() {
  std::string h = "DATE";
  PutEndingAt(h, kHighEnd, "HIGH");
  PutEndingAt(h, kLowEnd, "LOW");
  PutEndingAt(h, kCloseEnd, "CLOSE");
  PutEndingAt(h, kVolumeEnd, "VOL 00/S");
  return h;
}

std::string HistoryLine(std::string_view date, const Bar& bar, int decimals) {
  std::string line(date);
  PutEndingAt(line, kHighEnd, Fixed(bar.high, decimals));
  PutEndingAt(line, kLowEnd, Fixed(bar.low, decimals));
  PutEndingAt(line, kCloseEnd, Fixed(bar.close, decimals));
  // Dividing as a double lets llround go to the nearest hundred: 12,350 shares give 124, not 123.
  PutEndingAt(line, kVolumeEnd, Whole(std::llround(static_cast<double>(bar.volume) / 100)));
  return line;
}

std::string NotTradedLine(std::string_view date) {
  std::string line(date);
  PutAt(line, kValueColumn, "NOT TRADED");
  return line;
}

std::string HolidayLine(std::string_view date) {
  std::string line(date);
  PutAt(line, kValueColumn, "HOLIDAY - EXCHANGE CLOSED");
  // A reader takes each field's 10 characters whatever the line's length:
  // blanks to the volume's end keep them within the line, so they read 0.
  return Padded(line, kVolumeEnd);
}

std::string SplitNotice(const Split& split) {
  std::string tail;
  // For 2 for 1 the tail grows to 3, 7, 12 and then 13 characters.
  PutEndingAt(tail, 3, Whole(split.new_shares));
  tail += " FOR";
  PutEndingAt(tail, 12, Whole(split.old_shares));
  tail = Padded(tail, 13);
  return " HISTORY REFLECTS A " + tail + "SPLIT AS OF " + SlashDate(split.day);
}

}  // namespace qmhost
