// The chart of a ChartSeries as a picture, drawn once with cairo onto a PNG
// or an SVG surface: the title and notes lines, the price pane (a
// high-low-close bar per record, with the open's tick where the layout has
// one, or a close line for a layout of closes alone), a volume pane, an open
// interest pane where the layout stores it, the gaps as shaded bands, the
// splits as dashed lines, a date axis under the panes and price and count
// axes on the right.
#ifndef QM_HUB_CHART_RENDER_H_
#define QM_HUB_CHART_RENDER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "hub/chart_data.h"

namespace hub {

enum class ChartFormat : int8_t {
  kUnknown = 0,
  kPng = 1,
  kSvg = 2,
};

// The format a file name's extension asks for (.png or .svg, any case).
ChartFormat ChartFormatFor(std::string_view path);

struct ChartLook {
  int width = 1200, height = 700;  // pixels
  bool log = false;                // a logarithmic price scale
};

// The picture's smallest and largest sides, in pixels.
inline constexpr int kChartMinWidth = 320, kChartMinHeight = 200, kChartMaxSide = 16000;

// Reads "WxH" (for instance 1200x700) within the sides above; false with
// error when it is none.
[[nodiscard]] bool ParseChartSize(const std::string& text, int& width, int& height,
                                  std::string& error);

// The colours the picture draws its bars in (red, green, blue from 0 to 1):
// a record whose close is not below the one before it, and one whose close
// is. Readers of the SVG tell the bars by them.
struct Rgb {
  double r, g, b;
};
inline constexpr Rgb kUpBar{0.05, 0.45, 0.20};
inline constexpr Rgb kDownBar{0.75, 0.12, 0.12};

// The series drawn in format (kPng or kSvg) into bytes. False with error
// when cairo fails (it names cairo's status).
[[nodiscard]] bool RenderChart(const ChartSeries& series, const ChartLook& look,
                               ChartFormat format, std::string& bytes, std::string& error);

}  // namespace hub

#endif  // QM_HUB_CHART_RENDER_H_
