/*
 * Draws one made-up series and checks the pictures by reading them back: cairo decodes the PNG and
 * its pixels are counted, while the SVG is searched with regular expressions. Series builds the
 * input through BuildChartSeries, Percent turns a bar colour into the pattern the SVG holds, and
 * ReadPng feeds the bytes to cairo. The last test covers the parsing of formats and sizes.
 */
#include "hub/chart_render.h"

#include <cairo.h>

#include <cstdio>
#include <regex>

#include <gtest/gtest.h>

#include "platform/dates.h"
#include "platform/market_calendar.h"

namespace hub {
namespace {

// 60 trading days from 09/01/26 of a layout, the 30th missing, with a split
// noted on the 40th.
ChartSeries Series(char field_code) {
  IssueHistory h;
  h.issue.name = "IBM";
  h.issue.symbol = "IBM";
  h.issue.type = 'S';
  h.issue.period = 'D';
  h.issue.field_code = field_code;
  int n = 0;
  int16_t split_day = 0;
  for (int32_t d = qm::DateToDay("09/01/26"); n < 60; ++d) {
    // n counts only days the market is open. The 30th is counted but gets no record, which leaves
    // 59 records.
    if (qm::IsMarketClosed(static_cast<int16_t>(d)) != 0) continue;
    if (++n == 40) split_day = static_cast<int16_t>(d);
    if (n == 30) continue;
    qm::PriceRecord r;
    r.day = static_cast<int16_t>(d);
    // The close climbs to 108 and drops back to 100 at every ninth day, so the picture has bars of
    // both colours.
    r.close = 100 + static_cast<float>(n % 9);
    r.open = r.close - 1;
    r.high = r.close + 2;
    r.low = r.close - 2;
    r.volume = 1000 * n;
    r.open_interest = 500 * n;
    h.records.push_back(r);
  }
  ChartSeries s;
  std::string error;
  EXPECT_TRUE(BuildChartSeries(h, qm::kNoDay, qm::kNoDay, {{split_day, 2, 1}}, s, error)) << error;
  return s;
}

// The number of times pattern matches in text.
size_t Count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

std::string Percent(Rgb c) {
  char buf[64];
  // %% prints a percent sign and the backslashes escape the brackets for std::regex: kUpBar
  // becomes rgb\(5%,45%,20%\).
  std::snprintf(buf, sizeof buf, "rgb\\(%g%%,%g%%,%g%%\\)", c.r * 100, c.g * 100, c.b * 100);
  return buf;
}

// Keeps the place in bytes between cairo's calls, which ask for a piece at a time. It only refers
// to the string, which must outlive it.
struct PngReader {
  const std::string& bytes;
  size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // Refusing a read past the end makes cut-off bytes show up as an error in the image's status.
  if (r->at + length > r->bytes.size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->bytes.data() + r->at, length, data);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The PNG has the size asked for and holds the bars in their colours.
TEST(ChartRenderTest, APngOfTheAskedSizeWithItsBars) {
  std::string png, error;
  ASSERT_TRUE(RenderChart(Series('4'), {640, 360, false}, ChartFormat::kPng, png, error)) << error;
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  PngReader reader{png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 640);
  EXPECT_EQ(cairo_image_surface_get_height(image), 360);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  size_t bar_pixels = 0, white = 0;
  for (int y = 0; y < 360; ++y) {
    for (int x = 0; x < 640; ++x) {
      const auto* p = data + y * stride + x * 4;  // B, G, R, A
      const auto near = [&](Rgb c) {
        // Channels are whole numbers, so 0.45 * 255 = 114.75 cannot match exactly.
        return std::abs(p[2] - c.r * 255) < 3 && std::abs(p[1] - c.g * 255) < 3 &&
               std::abs(p[0] - c.b * 255) < 3;
      };
      bar_pixels += near(kUpBar) || near(kDownBar);
      white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
  }
  cairo_surface_destroy(image);
  EXPECT_GT(bar_pixels, 59u * 10);  // each bar some pixels tall
  // Of 230400 pixels fewer than 223488 may be white, so an empty picture fails.
  EXPECT_LT(white, 640u * 360 * 97 / 100);
}

// The SVG draws one bar a record, in the bar colours, for every layout that
// holds a price; the gap as a band and the split as a dashed line.
TEST(ChartRenderTest, AnSvgBarARecordWithTheGapAndTheSplit) {
  for (char field_code : {'1', '2', '3', '4', '5', '6', '7', '8'}) {
    const ChartSeries s = Series(field_code);
    std::string svg, error;
    // FieldCode 6 is drawn with a logarithmic price scale, so the loop covers that too.
    ASSERT_TRUE(RenderChart(s, {900, 500, field_code == '6'}, ChartFormat::kSvg, svg, error))
        << error;
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // This counts on PriceBars giving each record one stroke. The volume bars use the same colours
    // but are filled, so they do not match.
    EXPECT_EQ(Count(svg, "<path[^>]*stroke:(" + Percent(kUpBar) + "|" + Percent(kDownBar) + ")"),
              s.records.size())
        << "FieldCode " << field_code;
    // One split, one dashed stroke: it fails if the dash is still set for a later line.
    EXPECT_EQ(Count(svg, "stroke-dasharray"), 1u) << "FieldCode " << field_code;
    EXPECT_GE(Count(svg, "fill:rgb\\(96%,55%,10%\\)"), 1u) << "FieldCode " << field_code;
  }
}

TEST(ChartRenderTest, FormatsAndSizesAreReadFromTheirTexts) {
  EXPECT_EQ(ChartFormatFor("ibm.png"), ChartFormat::kPng);
  EXPECT_EQ(ChartFormatFor("out/IBM-D.SVG"), ChartFormat::kSvg);
  EXPECT_EQ(ChartFormatFor("ibm.jpg"), ChartFormat::kUnknown);
  EXPECT_EQ(ChartFormatFor("a.png/ibm"), ChartFormat::kUnknown);
  EXPECT_EQ(ChartFormatFor("png"), ChartFormat::kUnknown);
  struct Case {
    const char* text;
    bool ok;
    int width, height;
  };
  // 319 and 16001 lie one pixel outside the limits of 320 and 16000.
  const Case cases[] = {{"1200x700", true, 1200, 700}, {"320X200", true, 320, 200},
                        {"319x200", false, 0, 0},     {"1200x", false, 0, 0},
                        {"1200x700x2", false, 0, 0},  {"16001x700", false, 0, 0},
                        {"-5x700", false, 0, 0},      {"", false, 0, 0}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    std::string error;
    EXPECT_EQ(ParseChartSize(c.text, w, h, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(w, c.width) << c.text;
      EXPECT_EQ(h, c.height) << c.text;
    } else {
      EXPECT_NE(error.find("is not a size WxH"), std::string::npos) << c.text;
    }
  }
}

}  // namespace
}  // namespace hub
