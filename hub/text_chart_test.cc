#include "hub/text_chart.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dates.h"
#include "platform/market_calendar.h"

namespace hub {
namespace {

// A series of a record every trading day from first for count days (but
// the indices in missing), closes rising by step; an open and open interest
// when field_code has them.
ChartSeries Series(const char* first, int count, char field_code = '4',
                   const std::vector<int>& missing = {}, float step = 0.1f) {
  IssueHistory h;
  h.issue.name = "CRUDE";
  h.issue.symbol = "CLG27    4";
  h.issue.type = 'V';
  h.issue.period = 'D';
  h.issue.field_code = field_code;
  int n = 0;
  for (int32_t d = qm::DateToDay(first); n < count; ++d) {
    if (qm::IsMarketClosed(static_cast<int16_t>(d)) != 0) continue;
    const bool skip = std::find(missing.begin(), missing.end(), n) != missing.end();
    ++n;
    if (skip) continue;
    qm::PriceRecord r;
    r.day = static_cast<int16_t>(d);
    r.close = 50 + step * static_cast<float>(n);
    r.open = r.close - 0.2f;
    r.high = r.close + 0.5f;
    r.low = r.close - 0.5f;
    r.volume = 1000 + n;
    r.open_interest = 5000 + 10 * n;
    h.records.push_back(r);
  }
  ChartSeries s;
  std::string error;
  EXPECT_TRUE(BuildChartSeries(h, qm::kNoDay, qm::kNoDay, {}, s, error)) << error;
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The first row of the volume pane, which follows the price rows.
size_t VolumeRow(const std::vector<std::string>& lines) {
  size_t at = 0;
  while (at < lines.size() && lines[at].find(" vol |") == std::string::npos) ++at;
  return at - 1;  // the row above names the highest volume
}

// Characters, a UTF-8 sequence counting one.
int Width(const std::string& line) {
  int n = 0;
  for (char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// However many periods and however wide, no line is wider than the
// terminal, and --ascii writes nothing but ASCII.
TEST(TextChartTest, EveryLineFitsTheWidth) {
  for (int count : {3, 20, 250, 2520, 7600}) {
    for (int width : {40, 80, 132}) {
      for (bool ascii : {false, true}) {
        TextChartLook look;
        look.width = width;
        look.ascii = ascii;
        const std::string text = TextChart(Series("01/02/96", count, '8', {1}), look);
        for (const std::string& l : Lines(text)) {
          EXPECT_LE(Width(l), std::max(width, kTextChartMinWidth))
              << count << " days, " << width << " columns: " << l;
          if (ascii)
            for (char c : l) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << l;
        }
      }
    }
  }
}

// The highest bar reaches the top row and the lowest the bottom one; the
// volume and open interest panes are there when the layout holds them.
TEST(TextChartTest, ThePanesShowWhatTheLayoutHolds) {
  TextChartLook look;
  look.ascii = true;
  look.price_rows = 10;
  const std::vector<std::string> with = Lines(TextChart(Series("11/02/26", 40, '8'), look));
  const size_t volume_row = VolumeRow(with);
  ASSERT_GE(volume_row, 10u);
  const std::string& top = with[volume_row - 10];
  const std::string& bottom = with[volume_row - 1];
  EXPECT_TRUE(top.back() == '|' || top.back() == '+') << top;  // the last, highest bar
  const size_t axis = bottom.find_first_of("|+");  // after the row's label
  ASSERT_LT(axis + 1, bottom.size()) << bottom;
  EXPECT_TRUE(bottom[axis + 1] == '|' || bottom[axis + 1] == '+') << bottom;  // the first, lowest
  bool volume = false, interest = false;
  for (const std::string& l : with) {
    volume = volume || l.find(" vol |") != std::string::npos;
    interest = interest || l.find("  OI |") != std::string::npos;
  }
  EXPECT_TRUE(volume);
  EXPECT_TRUE(interest);
  const std::string closes = TextChart(Series("11/02/26", 40, '1'), look);
  EXPECT_EQ(closes.find(" vol |"), std::string::npos);
  EXPECT_EQ(closes.find(" OI |"), std::string::npos);
}

// A period without a record is marked in its own column, which holds no
// bar (the gap is not bridged), and so is a split, in its bar's column; the
// legend under the title names them.
TEST(TextChartTest, GapsAndSplitsAreMarkedWhereTheyFall) {
  ChartSeries s = Series("11/02/26", 36, '4', {20});
  s.splits.push_back({10, s.slots[10].day, 2, 1, true});
  TextChartLook look;
  look.ascii = true;
  const std::vector<std::string> lines = Lines(TextChart(s, look));
  std::string head;
  for (size_t i = 0; i < 4; ++i) head += lines[i] + " ";
  EXPECT_NE(head.find("split 2:1 on 2026-11-16 (noted) - 1 gap (1 trading day without a "
                      "record): 2026-12-01"),
            std::string::npos)
      << head;
  const size_t at = VolumeRow(lines);
  ASSERT_LT(at + 2, lines.size());
  const std::string& marks = lines[at + 2];  // after the two volume rows
  const size_t split = marks.find('S'), gap = marks.find('x');
  ASSERT_NE(split, std::string::npos) << marks;
  ASSERT_NE(gap, std::string::npos) << marks;
  EXPECT_EQ(marks.find('S', split + 1), std::string::npos) << marks;
  EXPECT_EQ(marks.find('x', gap + 1), std::string::npos) << marks;
  bool split_bar = false, beside_gap = false;
  for (size_t row = at - static_cast<size_t>(look.price_rows); row < at; ++row) {
    const std::string& l = lines[row];
    const auto bar = [&](size_t col) { return col < l.size() && (l[col] == '|' || l[col] == '+'); };
    split_bar = split_bar || bar(split);
    EXPECT_FALSE(bar(gap)) << "row " << row << " bridges the gap: " << l;
    beside_gap = beside_gap || bar(gap - 2) || bar(gap + 2);
  }
  EXPECT_TRUE(split_bar);
  EXPECT_TRUE(beside_gap);
}

}  // namespace
}  // namespace hub
