/*
 * Draws a chart series as text by first reducing it to dot columns and then painting character
 * grids. TextChart writes the wrapped title and notes, measures the labels, and gives the
 * remaining width to the plot. It then folds records, gaps and splits into one Column per dot
 * column. The price grid, count panes and marks row all read those columns, so they line up; the
 * date axis is placed from slot positions instead. TerminalWidth stands apart and finds a width
 * from the terminal or the environment.
 */
#include "hub/text_chart.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace hub {

namespace {

constexpr int kCountRows = 2;  // rows of the volume and open interest panes
constexpr int kLongestWidth = 1000;

// The cells of a text grid, each one character (UTF-8 or ASCII).
using Row = std::vector<std::string>;

// U+2800 + the dot bits of a braille character, in UTF-8.
std::string Braille(unsigned bits) {
  const unsigned code = 0x2800 + bits;
  std::string out;
  // Three-byte UTF-8: bits 0x01 gives code 0x2801, written as E2 A0 81.
  out += static_cast<char>(0xE0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
  return out;
}

// The bit of the dot at column dx (0, 1) and row dy (0 top to 3) of a
// braille character.
unsigned DotBit(int dx, int dy) {
  // The bottom row holds the two highest bits, out of sequence with the rows above, hence a table
  // and not a shift by dy.
  static constexpr unsigned kBits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
  return kBits[dx][dy];
}

// What the slots of one column of the plot hold together.
struct Column {
  // While any is false the four prices mean nothing; volume and open_interest are filled
  // independently of it.
  bool any = false, gap = false, split = false;
  float high = 0, low = 0, close = 0, open = 0;
  double volume = 0, open_interest = 0;
};

std::string Join(const Row& row) {
  std::string out;
  for (const std::string& c : row) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// text cut to width characters, a UTF-8 character counting one.
std::string Fit(const std::string& text, int width) {
  std::string out;
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only a lead byte raises n, and the cut falls on the lead byte after the last kept character,
    // so that character's continuation bytes are copied first. With width 2, "aéb" gives "aé".
    if ((c & 0xC0) != 0x80 && n++ == width) break;
    out += text[i];
  }
  return out;
}

// text broken into lines of at most width characters at blanks.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  int n = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    int w = 0;
    for (char c : word) w += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // The 1 is the joining blank: at width 9, "split" and "2:1" fit (5 + 1 + 3), and "on" starts a
    // new line. Without n > 0, a first word that is too long would push an empty line before it.
    if (n > 0 && n + 1 + w > width) {
      lines.push_back(line);
      line.clear();
      n = 0;
    }
    if (n > 0) {
      line += ' ';
      ++n;
    }
    line += word;
    n += w;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(Fit(line, width));
  return lines;
}

}  // namespace

std::string TextChart(const ChartSeries& s, const TextChartLook& look) {
  const int width = std::clamp(look.width, kTextChartMinWidth, kLongestWidth);
  std::string out;
  for (const std::string& l : Wrap(ChartTitle(s, look.ascii), width)) out += l + "\n";
  for (const std::string& l : Wrap(ChartNotesLine(s, look.log, look.ascii), width)) out += l + "\n";
  // Must come before the slot arithmetic below, which divides by the number of slots.
  if (s.slots.empty()) return out;

  const bool price = s.fields.close || s.fields.high;
  const int rows = std::max(4, look.price_rows);
  const Scale scale = PriceScale(s, look.log);
  const Scale volume_scale = CountScale(s, false), interest_scale = CountScale(s, true);
  const std::vector<ValueTick> ticks = ValueTicks(scale, rows - 1, 2.5);
  size_t label_width = 5;
  for (const ValueTick& t : ticks) label_width = std::max(label_width, t.label.size());
  const auto highest = [&](bool interest) {
    double v = 0;
    for (const qm::PriceRecord& r : s.records)
      v = std::max(v, static_cast<double>(interest ? r.open_interest : r.volume));
    return CountText(v);
  };
  for (bool interest : {false, true}) label_width = std::max(label_width, highest(interest).size());
  // The 2 stands for the blank after the label and the axis character.
  const int plot = width - static_cast<int>(label_width) - 2;
  const int dots_x = look.ascii ? plot : 2 * plot;
  const int dots_y = look.ascii ? rows : 4 * rows;
  const auto n = static_cast<int64_t>(s.slots.size());
  // Few slots spread out (a bar every so many dot columns); many share one.
  const auto dot_of = [&](int64_t slot) {
    // The middle of the slot's share of the width, rounded down: 3 slots on 12 dot columns fall on
    // 2, 6 and 10. The product is 64-bit, so long series do not overflow it.
    return static_cast<int>(std::min<int64_t>(dots_x - 1, (2 * slot + 1) * dots_x / (2 * n)));
  };
  // True when each slot has at least two dot columns, which leaves room for the open and close
  // dots beside the bar.
  const bool spread = n * 2 <= dots_x;

  std::vector<Column> cols(static_cast<size_t>(dots_x));
  for (size_t i = 0; i < s.records.size(); ++i) {
    const qm::PriceRecord& r = s.records[i];
    // record_slot runs parallel to records, and its values must be valid slot indices; nothing
    // here checks for a negative one.
    Column& c = cols[static_cast<size_t>(dot_of(s.record_slot[i]))];
    // A high or low that the layout lacks, or that is not positive, falls back to the close. A
    // record with no positive price draws no bar but still counts for volume and open interest.
    const float hi = s.fields.high && r.high > 0 ? r.high : r.close;
    const float lo = s.fields.low && r.low > 0 ? r.low : r.close;
    if (hi > 0 && lo > 0) {
      c.high = c.any ? std::max(c.high, std::max(hi, lo)) : std::max(hi, lo);
      c.low = c.any ? std::min(c.low, std::min(hi, lo)) : std::min(hi, lo);
      c.close = r.close;
      // Taken before any is set, so a shared column keeps its first record's open, while the close
      // above is overwritten up to the last one.
      if (!c.any) c.open = r.open;
      c.any = true;
    }
    c.volume = std::max(c.volume, static_cast<double>(r.volume));
    c.open_interest = std::max(c.open_interest, static_cast<double>(r.open_interest));
  }
  for (const ChartGap& g : s.gaps)
    for (int32_t k = g.first; k <= g.last; ++k) cols[static_cast<size_t>(dot_of(k))].gap = true;
  for (const ChartSplit& k : s.splits) cols[static_cast<size_t>(dot_of(k.slot))].split = true;

  const auto dot_y = [&](double v) {
    // Row 0 is the top, so the position is turned over. With 64 dot rows, position 0.25 gives 0.75
    // * 63 = 47.25, dot row 47, which is character row 11, dot 3.
    return std::clamp(static_cast<int>(std::lround((1 - scale.Position(v)) * (dots_y - 1))), 0,
                      dots_y - 1);
  };
  const std::string blank(1, ' ');
  std::vector<Row> grid(static_cast<size_t>(rows), Row(static_cast<size_t>(plot), blank));
  if (price) {
    std::vector<std::vector<unsigned>> bits(static_cast<size_t>(rows),
                                            std::vector<unsigned>(static_cast<size_t>(plot), 0));
    const auto set = [&](int x, int y) {
      // The open and close dots are set at x - 1 and x + 1, which can lie outside the plot at its
      // edges; they are dropped here.
      if (x < 0 || x >= dots_x || y < 0 || y >= dots_y) return;
      if (look.ascii) return;
      // Dots are merged with OR because neighbouring dot columns share a character.
      bits[static_cast<size_t>(y / 4)][static_cast<size_t>(x / 2)] |= DotBit(x % 2, y % 4);
    };
    for (int x = 0; x < dots_x; ++x) {
      const Column& c = cols[static_cast<size_t>(x)];
      if (!c.any) continue;
      const int top = dot_y(c.high), bottom = dot_y(c.low), close = dot_y(c.close);
      if (look.ascii) {
        for (int y = top; y <= bottom; ++y) grid[static_cast<size_t>(y)][static_cast<size_t>(x)] = "|";
        // Written after the bar so that the close replaces its "|".
        grid[static_cast<size_t>(close)][static_cast<size_t>(x)] = "+";
        continue;
      }
      for (int y = top; y <= bottom; ++y) set(x, y);
      if (spread) {
        set(x + 1, close);
        if (s.fields.open && c.open > 0) set(x - 1, dot_y(c.open));
      }
    }
    // Cells without dots stay plain blanks, since Join trims only those and would keep an empty
    // braille character.
    if (!look.ascii)
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < plot; ++x)
          if (unsigned b = bits[static_cast<size_t>(y)][static_cast<size_t>(x)]; b != 0)
            grid[static_cast<size_t>(y)][static_cast<size_t>(x)] = Braille(b);
  }

  // A text column's value of a count: the highest of its dot columns.
  const auto column_count = [&](int x, bool interest) {
    double v = 0;
    const int per = look.ascii ? 1 : 2;
    for (int k = 0; k < per; ++k) {
      // Each text column covers per dot columns, the same mapping the price grid uses with x / 2.
      const Column& c = cols[static_cast<size_t>(x * per + k)];
      v = std::max(v, interest ? c.open_interest : c.volume);
    }
    return v;
  };
  const auto count_rows = [&](bool interest, const Scale& sc) {
    static const char* kBlocks[] = {" ", "\u2581", "\u2582", "\u2583", "\u2584",
                                    "\u2585", "\u2586", "\u2587", "\u2588"};
    std::vector<Row> pane(kCountRows, Row(static_cast<size_t>(plot), blank));
    for (int x = 0; x < plot; ++x) {
      const double v = column_count(x, interest);
      if (v <= 0) continue;
      // Eighths of a row, at least one for any count.
      const int eighths = std::max(1, static_cast<int>(std::lround(sc.Position(v) * 8 * kCountRows)));
      for (int r = 0; r < kCountRows; ++r) {
        // Row 0 is the upper one and gets what exceeds the 8 eighths of the row below. A position
        // of 0.6 gives 10 eighths: 2 in the upper row, 8 in the lower.
        const int fill = std::clamp(eighths - 8 * (kCountRows - 1 - r), 0, 8);
        if (fill == 0) continue;
        pane[static_cast<size_t>(r)][static_cast<size_t>(x)] =
            look.ascii ? (fill >= 4 ? "#" : ".") : kBlocks[fill];
      }
    }
    return pane;
  };
  const auto label = [&](const std::string& text) {
    // Aligns text to the right; the min keeps the unsigned subtraction from wrapping when text is
    // longer than the margin.
    return std::string(label_width - std::min(label_width, text.size()), ' ') + text;
  };
  const std::string axis = look.ascii ? "|" : "\u2502";
  const std::string tick_axis = look.ascii ? "+" : "\u2524";

  if (price) {
    std::vector<std::string> labels(static_cast<size_t>(rows));
    for (const ValueTick& t : ticks) {
      const int row = dot_y(t.value) / (look.ascii ? 1 : 4);
      // Uses the same dot_y as the bars, so a label stands level with its price. If two ticks
      // share a row, the later one replaces the earlier.
      labels[static_cast<size_t>(row)] = t.label;
    }
    for (int y = 0; y < rows; ++y) {
      const std::string& l = labels[static_cast<size_t>(y)];
      out += label(l) + " " + (l.empty() ? axis : tick_axis) + Join(grid[static_cast<size_t>(y)]) + "\n";
    }
  }
  const auto pane = [&](bool interest, const char* name) {
    const Scale& sc = interest ? interest_scale : volume_scale;
    const std::vector<Row> p = count_rows(interest, sc);
    for (int r = 0; r < kCountRows; ++r) {
      // The upper row is labelled with the highest count of the whole series, the lower with the
      // pane's name.
      const std::string l = r == 0 ? highest(interest) : std::string(name);
      out += label(Fit(l, static_cast<int>(label_width))) + " " + axis + Join(p[static_cast<size_t>(r)]) + "\n";
    }
  };
  if (s.fields.volume) pane(false, "vol");
  if (s.fields.open_interest) pane(true, "OI");

  if (!s.gaps.empty() || !s.splits.empty()) {
    Row marks(static_cast<size_t>(plot), blank);
    const int per = look.ascii ? 1 : 2;
    for (int x = 0; x < plot; ++x) {
      bool gap = false, split = false;
      for (int k = 0; k < per; ++k) {
        gap = gap || cols[static_cast<size_t>(x * per + k)].gap;
        split = split || cols[static_cast<size_t>(x * per + k)].split;
      }
      if (gap) marks[static_cast<size_t>(x)] = look.ascii ? "x" : "\u2591";
      // Comes second so that a split wins where a gap shares its column.
      if (split) marks[static_cast<size_t>(x)] = "S";
    }
    out += label("") + " " + axis + Join(marks) + "\n";
  }

  // The date axis: a tick where each labelled period begins.
  const double slot_width = static_cast<double>(plot) / static_cast<double>(n);
  const std::vector<DateTick> dates = DateTicks(s, slot_width, 1);
  Row line(static_cast<size_t>(plot), look.ascii ? "-" : "\u2500");
  Row minor(static_cast<size_t>(plot), blank), major(static_cast<size_t>(plot), blank);
  for (const DateTick& t : dates) {
    // With 72 columns and 36 slots, slot 10 is marked at column 21 when centred, otherwise at 20,
    // its left edge.
    const double at = t.centred ? (t.slot + 0.5) * slot_width : t.slot * slot_width;
    const int x = std::min(plot - 1, static_cast<int>(at));
    line[static_cast<size_t>(x)] = look.ascii ? "+" : "\u252c";
    Row& row = t.major ? major : minor;
    const int from = std::max(0, t.centred ? x - static_cast<int>(t.label.size()) / 2 : x);
    // Each byte takes one cell, so labels must be ASCII. Text past the right edge is cut, and a
    // later label overwrites an earlier one it overlaps.
    for (size_t k = 0; k < t.label.size() && from + static_cast<int>(k) < plot; ++k)
      row[static_cast<size_t>(from) + k] = std::string(1, t.label[k]);
  }
  out += label("") + " " + (look.ascii ? "+" : "\u2514") + Join(line) + "\n";
  out += label("") + "  " + Join(minor) + "\n";
  if (const std::string m = Join(major); !m.empty()) out += label("") + "  " + m + "\n";
  return out;
}

int TerminalWidth(int fd) {
  winsize ws{};
  if (::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
    return std::max<int>(kTextChartMinWidth, ws.ws_col);
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
    // Text that is not a number gives 0 and falls through to the minimum width.
    const int c = std::atoi(columns);
    if (c > 0) return std::max(kTextChartMinWidth, std::min(c, kLongestWidth));
  }
  return kTextChartMinWidth;
}

}  // namespace hub
