/*
 * Draws a ChartSeries with cairo into PNG or SVG bytes, and reads a picture's format and size from
 * text. RenderChart makes the surface, lets a Painter draw on it once, checks cairo's status and
 * collects the bytes through Append. Draw first lays out the panes, since the width of their value
 * labels fixes the right edge and so the width of a slot, and then paints in layers: grid, frames,
 * gaps, bars, names, splits, date labels. The helpers share the context's font, colour and path,
 * so the order of their calls matters.
 */
#include "hub/chart_render.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace hub {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr Rgb kInk{0.10, 0.10, 0.12};
constexpr Rgb kFaint{0.42, 0.42, 0.46};
constexpr Rgb kFrame{0.72, 0.72, 0.75};
constexpr Rgb kGrid{0.91, 0.91, 0.93};
constexpr Rgb kMajorGrid{0.80, 0.80, 0.84};
// ChartRenderTest looks for this colour in the SVG as rgb(96%,55%,10%), so the two change
// together.
constexpr Rgb kGap{0.96, 0.55, 0.10};
constexpr Rgb kSplit{0.45, 0.20, 0.68};
constexpr Rgb kOpenInterest{0.12, 0.30, 0.68};
constexpr Rgb kCloseLine{0.35, 0.35, 0.40};
constexpr Rgb kVolume{0.40, 0.48, 0.58};

constexpr double kPaneGap = 10;

struct Pane {
  double top = 0, bottom = 0;
  Scale scale;
  std::vector<ValueTick> ticks;
  const char* name = "";
  // Position gives the share of the pane's height counted from its bottom: with top 100 and bottom
  // 300, a share of 0.25 lands at 300 - 0.25 * 200 = 250.
  double Y(double value) const { return bottom - scale.Position(value) * (bottom - top); }
};

void Colour(cairo_t* cr, Rgb c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void Font(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double TextWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

void Text(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// A line of 1 pixel's width lies on the pixel's centre.
double Crisp(double v) { return std::floor(v) + 0.5; }

// Only adds to the current path; move_to starts a new piece, so many lines can wait for one
// cairo_stroke, drawn in the colour set by then.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// Whether record i closed below the record before it (the first: below its
// open, when it has one).
bool Down(const ChartSeries& s, size_t i) {
  const qm::PriceRecord& r = s.records[i];
  if (i == 0) return s.fields.open && r.open > 0 && r.close < r.open;
  return r.close < s.records[i - 1].close;
}

// Holds the layout that Draw works out and the painting methods read. The series and the look are
// kept by reference, so they must outlive it, and Draw appends to panes_, so one Painter draws one
// picture.
class Painter {
 public:
  Painter(cairo_t* cr, const ChartSeries& s, const ChartLook& look)
      : cr_(cr), s_(s), look_(look) {}

  void Draw() {
    const double w = look_.width, h = look_.height;
    small_ = w < 700 || h < 400;
    label_size_ = small_ ? 10 : 11;
    Colour(cr_, {1, 1, 1});
    cairo_paint(cr_);

    // Title and notes.
    Font(cr_, small_ ? 12 : 14, true);
    Colour(cr_, kInk);
    Text(cr_, 10, small_ ? 16 : 20, ChartTitle(s_));
    double top = small_ ? 24 : 30;
    const std::string notes = ChartNotesLine(s_, look_.log);
    if (!notes.empty()) {
      Font(cr_, label_size_);
      Colour(cr_, kFaint);
      Text(cr_, 10, top + label_size_, notes);
      top += label_size_ + 6;
    }
    top += 6;

    // Panes and their axes.
    Font(cr_, label_size_);
    char_width_ = TextWidth(cr_, "Sep 2026") / 8;
    const bool price = s_.fields.close || s_.fields.high;
    const bool volume = s_.fields.volume;
    const bool interest = s_.fields.open_interest;
    // Keeps two rows of date labels free under the last pane: with 11 pixel labels that is 42
    // pixels, and the lower row's baseline lies at 30.
    const double bottom = h - (2 * label_size_ + 20);
    left_ = 10;
    // The panes share the height by weight. With all three the weights add to 7.8, so 390 pixels
    // of room become 250, 70 and 70. Without a price pane, open interest gets twice the volume's
    // share.
    const double weights = (price ? 5 : 0) + (volume ? 1.4 : 0) + (interest ? (price ? 1.4 : 2.8) : 0);
    const int panes = (price ? 1 : 0) + (volume ? 1 : 0) + (interest ? 1 : 0);
    const double room = bottom - top - kPaneGap * (panes - 1);
    double y = top;
    const auto add = [&](double weight, Scale scale, bool counts, const char* name) {
      Pane p;
      p.top = y;
      p.bottom = y + room * weight / weights;
      p.scale = scale;
      p.ticks = ValueTicks(scale, p.bottom - p.top, label_size_ * (counts ? 2.6 : 3.2), counts);
      p.name = name;
      y = p.bottom + kPaneGap;
      panes_.push_back(p);
    };
    // The bars are drawn further down by taking panes in this same order, so the two must match.
    if (price) add(5, PriceScale(s_, look_.log), false, "");
    if (volume) add(1.4, CountScale(s_, false), true, "volume");
    if (interest) add(price ? 1.4 : 2.8, CountScale(s_, true), true, "open interest");
    double axis = 0;
    for (const Pane& p : panes_)
      for (const ValueTick& t : p.ticks) axis = std::max(axis, TextWidth(cr_, t.label));
    // The labels start 6 pixels right of the frame, so the widest one ends 10 pixels before the
    // picture's edge.
    right_ = w - axis - 16;
    slot_width_ = (right_ - left_) / static_cast<double>(s_.slots.size());

    // Later layers cover earlier ones: bars lie over the gap bands, and names and split labels
    // over the bars. DateGrid also fills ticks_, which DateLabels reads at the end.
    DateGrid();
    for (const Pane& p : panes_) Frame(p);
    Gaps();
    size_t at = 0;
    if (price) PriceBars(panes_[at++]);
    if (volume) CountBars(panes_[at++], false);
    if (interest) CountBars(panes_[at++], true);
    for (const Pane& p : panes_) PaneName(p);
    Splits();
    DateLabels(bottom);
  }

 private:
  // The middle of a slot, where a record is drawn; Edge gives its left side. With left_ 10 and a
  // slot width of 8, slot 2 spans 26 to 34 and its middle is 30.
  double X(int32_t slot) const { return left_ + (slot + 0.5) * slot_width_; }
  double Edge(int32_t slot) const { return left_ + slot * slot_width_; }

  void DateGrid() {
    ticks_ = DateTicks(s_, slot_width_, char_width_);
    cairo_set_line_width(cr_, 1);
    for (const DateTick& t : ticks_) {
      const double x = Crisp(t.centred ? X(t.slot) : Edge(t.slot));
      Colour(cr_, t.major ? kMajorGrid : kGrid);
      for (const Pane& p : panes_) Line(cr_, x, p.top, x, p.bottom);
      cairo_stroke(cr_);
    }
  }

  void Frame(const Pane& p) {
    cairo_set_line_width(cr_, 1);
    Colour(cr_, kGrid);
    for (const ValueTick& t : p.ticks) {
      const double y = Crisp(p.Y(t.value));
      Line(cr_, left_, y, right_, y);
    }
    cairo_stroke(cr_);
    Colour(cr_, kFrame);
    cairo_rectangle(cr_, Crisp(left_), Crisp(p.top), std::floor(right_ - left_), std::floor(p.bottom - p.top));
    cairo_stroke(cr_);
    Font(cr_, label_size_);
    Colour(cr_, kFaint);
    for (const ValueTick& t : p.ticks) {
      // Text is placed by its baseline, so a drop of about a third of the label size centres the
      // digits on their grid line.
      const double y = p.Y(t.value) + label_size_ * 0.35;
      if (y < p.top + label_size_ * 0.6 || y > p.bottom + label_size_ * 0.4) continue;
      Text(cr_, right_ + 6, y, t.label);
    }
  }

  // A pane's name in its corner, on a white ground over its bars.
  void PaneName(const Pane& p) {
    if (*p.name == '\0') return;
    Font(cr_, label_size_);
    const double w = TextWidth(cr_, p.name);
    Colour(cr_, {1, 1, 1}, 0.85);
    cairo_rectangle(cr_, left_ + 2, p.top + 2, w + 4, label_size_ + 3);
    cairo_fill(cr_);
    Colour(cr_, kFaint);
    Text(cr_, left_ + 4, p.top + label_size_ + 2, p.name);
  }

  // The periods without a record, shaded in every pane and marked under
  // them, at least a few pixels wide, so that a single missing day shows on
  // thirty years.
  void Gaps() {
    for (const ChartGap& g : s_.gaps) {
      double x0 = Edge(g.first), x1 = Edge(g.last + 1);
      const bool narrow = x1 - x0 < 3;
      if (narrow) {
        const double mid = (x0 + x1) / 2;
        // A gap 0.4 pixels wide at 100 becomes 98.7 to 101.7, three pixels about its middle, and
        // is shaded more strongly.
        x0 = mid - 1.5;
        x1 = mid + 1.5;
      }
      Colour(cr_, kGap, narrow ? 0.5 : 0.22);
      for (const Pane& p : panes_) cairo_rectangle(cr_, x0, p.top, x1 - x0, p.bottom - p.top);
      cairo_fill(cr_);
      Colour(cr_, kGap);
      const double base = panes_.back().bottom;
      cairo_rectangle(cr_, x0, base - 4, x1 - x0, 4);
      cairo_fill(cr_);
    }
  }

  // Draws each record as a path of its own with one stroke, since its colour depends on Down;
  // ChartRenderTest counts these strokes in the SVG. A price of 0 or less counts as absent, so a
  // record with neither a high-low pair nor a close draws nothing.
  void PriceBars(const Pane& p) {
    const bool bars = s_.fields.high && s_.fields.low;
    const double tick = std::clamp(slot_width_ * 0.3, 1.0, 14.0);
    const bool ticks = slot_width_ >= 3;
    const double width = slot_width_ >= 30 ? 3 : slot_width_ >= 14 ? 2 : slot_width_ >= 7 ? 1.5 : 1;
    // The clip keeps strokes at the ends inside the pane; restore lifts it and brings back the
    // line width and cap as well.
    cairo_save(cr_);
    cairo_rectangle(cr_, left_, p.top, right_ - left_, p.bottom - p.top);
    cairo_clip(cr_);
    if (!bars) CloseLine(p);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    for (size_t i = 0; i < s_.records.size(); ++i) {
      const qm::PriceRecord& r = s_.records[i];
      const double x = width == 1 ? Crisp(X(s_.record_slot[i])) : X(s_.record_slot[i]);
      bool drawn = false;
      if (bars && r.high > 0 && r.low > 0) {
        const double hi = p.Y(std::max(r.high, r.low)), lo = p.Y(std::min(r.high, r.low));
        // A bar no taller than a pixel still shows.
        Line(cr_, x, hi - (lo - hi < 1 ? 0.5 : 0), x, lo + (lo - hi < 1 ? 0.5 : 0));
        drawn = true;
      }
      // The close goes to the right of the bar. A record without a bar shows as a dash through its
      // close, even when slots are too narrow for ticks.
      if (r.close > 0 && (ticks || !drawn)) {
        const double y = p.Y(r.close);
        Line(cr_, x, y, x + (drawn ? tick : std::max(tick, 1.0)), y);
        if (!drawn) Line(cr_, x - std::max(tick, 1.0), y, x, y);
        drawn = true;
      }
      if (s_.fields.open && r.open > 0 && ticks && drawn) {
        const double y = p.Y(r.open);
        Line(cr_, x - tick, y, x, y);
      }
      if (!drawn) continue;
      Colour(cr_, Down(s_, i) ? kDownBar : kUpBar);
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
  }

  // The closes joined from record to record, broken at every gap.
  void CloseLine(const Pane& p) {
    cairo_set_line_width(cr_, 1.2);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    Colour(cr_, kCloseLine);
    // -2 puts even slot 0 two slots away, so the first record, and the one after a missing close,
    // starts a new piece of line.
    int32_t previous = -2;
    for (size_t i = 0; i < s_.records.size(); ++i) {
      const qm::PriceRecord& r = s_.records[i];
      if (!(r.close > 0)) {
        previous = -2;
        continue;
      }
      const int32_t slot = s_.record_slot[i];
      if (slot - previous <= 1) {
        cairo_line_to(cr_, X(slot), p.Y(r.close));
      } else {
        cairo_move_to(cr_, X(slot), p.Y(r.close));
      }
      previous = slot;
    }
    cairo_stroke(cr_);
  }

  void CountBars(const Pane& p, bool interest) {
    cairo_save(cr_);
    cairo_rectangle(cr_, left_, p.top, right_ - left_, p.bottom - p.top);
    cairo_clip(cr_);
    if (interest) {
      // Open interest builds up and runs down slowly: a line reads best.
      cairo_set_line_width(cr_, 1.5);
      Colour(cr_, kOpenInterest);
      int32_t previous = -2;
      for (size_t i = 0; i < s_.records.size(); ++i) {
        const int32_t slot = s_.record_slot[i];
        const double y = p.Y(s_.records[i].open_interest);
        if (slot - previous <= 1) {
          cairo_line_to(cr_, X(slot), y);
        } else {
          cairo_move_to(cr_, X(slot), y);
          cairo_line_to(cr_, X(slot) + 0.01, y);
        }
        previous = slot;
      }
      cairo_stroke(cr_);
    } else if (slot_width_ < 1.5) {
      // More records than pixels: a column a pixel, the highest volume of
      // its records, in one colour (overlapping bars of two colours would
      // blend into a block that tells nothing).
      std::vector<double> highest(static_cast<size_t>(std::ceil(right_ - left_)) + 1, 0);
      for (size_t i = 0; i < s_.records.size(); ++i) {
        // The offset is cut to a whole column: at 0.25 pixels a slot, slots 0 to 3 fall at 0.125
        // to 0.875 and share column 0.
        const auto x = static_cast<size_t>(std::max(0.0, X(s_.record_slot[i]) - left_));
        if (x < highest.size()) highest[x] = std::max(highest[x], double(s_.records[i].volume));
      }
      for (size_t x = 0; x < highest.size(); ++x) {
        if (highest[x] <= 0) continue;
        const double y = p.Y(highest[x]);
        cairo_rectangle(cr_, left_ + static_cast<double>(x), y, 1, p.bottom - y);
      }
      Colour(cr_, kVolume, 0.7);
      cairo_fill(cr_);
    } else {
      const double width = std::clamp(slot_width_ * 0.7, 1.0, 24.0);
      for (bool down : {false, true}) {
        for (size_t i = 0; i < s_.records.size(); ++i) {
          if (Down(s_, i) != down || s_.records[i].volume <= 0) continue;
          const double y = p.Y(s_.records[i].volume);
          cairo_rectangle(cr_, X(s_.record_slot[i]) - width / 2, y, width, p.bottom - y);
        }
        Colour(cr_, down ? kDownBar : kUpBar, 0.45);
        cairo_fill(cr_);
      }
    }
    cairo_restore(cr_);
  }

  void Splits() {
    if (panes_.empty()) return;
    const double top = panes_.front().top, bottom = panes_.back().bottom;
    Font(cr_, label_size_, true);
    for (const ChartSplit& k : s_.splits) {
      const double x = Crisp(Edge(k.slot));
      const double dash[] = {5, 3};
      cairo_set_dash(cr_, dash, 2, 0);
      cairo_set_line_width(cr_, 1);
      Colour(cr_, kSplit);
      Line(cr_, x, top, x, bottom);
      cairo_stroke(cr_);
      // The dash stays set in the context, so it is cleared before the next stroke; otherwise the
      // ticks of DateLabels would be dashed too.
      cairo_set_dash(cr_, nullptr, 0, 0);
      const std::string label = std::to_string(k.new_shares) + ":" +
                                std::to_string(k.old_shares) + (k.noted ? " split" : " split?");
      const double w = TextWidth(cr_, label);
      const double lx = x + 4 + w < right_ ? x + 4 : x - 4 - w;
      // A white ground keeps the label readable over the bars.
      Colour(cr_, {1, 1, 1}, 0.85);
      cairo_rectangle(cr_, lx - 2, top + 3, w + 4, label_size_ + 4);
      cairo_fill(cr_);
      Colour(cr_, kSplit);
      Text(cr_, lx, top + 4 + label_size_, label);
    }
  }

  // Minor labels stand in a first row and major ones in a second, with baselines 15 and 30 pixels
  // under the axis for 11 pixel labels, so the two kinds do not run into each other.
  void DateLabels(double bottom) {
    Font(cr_, label_size_);
    const double axis = panes_.empty() ? bottom : panes_.back().bottom;
    cairo_set_line_width(cr_, 1);
    for (const DateTick& t : ticks_) {
      const double x = Crisp(t.centred ? X(t.slot) : Edge(t.slot));
      Colour(cr_, t.major ? kInk : kFaint);
      Line(cr_, x, axis, x, axis + (t.major ? 2 * label_size_ + 6 : 4));
      cairo_stroke(cr_);
      const double lx = t.centred ? x - TextWidth(cr_, t.label) / 2 : x + 3;
      Text(cr_, lx, axis + (t.major ? 2 * label_size_ + 8 : label_size_ + 4), t.label);
    }
  }

  cairo_t* cr_;
  const ChartSeries& s_;
  const ChartLook& look_;
  bool small_ = false;
  double label_size_ = 11;
  double char_width_ = 7;
  double left_ = 0, right_ = 0, slot_width_ = 1;
  std::vector<Pane> panes_;
  std::vector<DateTick> ticks_;
};

// Cairo calls this with each piece of output; closure is the std::string passed when the stream
// was set up.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool Failed(cairo_status_t status, std::string& error) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  error = std::string("cairo: ") + cairo_status_to_string(status);
  return true;
}

}  // namespace

ChartFormat ChartFormatFor(std::string_view path) {
  const size_t dot = path.rfind('.');
  // A dot before a later slash belongs to a folder: a.png/ibm has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
    return ChartFormat::kUnknown;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return ChartFormat::kPng;
  if (ext == "svg") return ChartFormat::kSvg;
  return ChartFormat::kUnknown;
}

bool ParseChartSize(const std::string& text, int& width, int& height, std::string& error) {
  int w = 0, h = 0;
  char x = 0;
  size_t used = 0;
  // %zn stores how many characters were read and does not count in sscanf's result, so 3 means
  // both numbers and the letter. Comparing used with the length refuses trailing text: 1200x700x2
  // reads 8 of its 10 characters.
  const bool read = std::sscanf(text.c_str(), "%d%c%d%zn", &w, &x, &h, &used) == 3 &&
                    (x == 'x' || x == 'X') && used == text.size();
  if (!read || w < kChartMinWidth || h < kChartMinHeight || w > kChartMaxSide ||
      h > kChartMaxSide) {
    error = "\"" + text + "\" is not a size WxH from " + std::to_string(kChartMinWidth) + "x" +
            std::to_string(kChartMinHeight) + " to " + std::to_string(kChartMaxSide) + "x" +
            std::to_string(kChartMaxSide) + " pixels";
    return false;
  }
  // Both sides are written only here, so a refused text leaves the caller's values alone.
  width = w;
  height = h;
  return true;
}

bool RenderChart(const ChartSeries& series, const ChartLook& look, ChartFormat format,
                 std::string& bytes, std::string& error) {
  bytes.clear();
  // Draw divides the width by the number of slots, so an empty series must stop here.
  if (series.slots.empty() || series.records.empty()) {
    error = "nothing to draw";
    return false;
  }
  cairo_surface_t* surface = nullptr;
  if (format == ChartFormat::kSvg) {
    surface = cairo_svg_surface_create_for_stream(Append, &bytes, look.width, look.height);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, look.width, look.height);
  }
  if (Failed(cairo_surface_status(surface), error)) {
    // Cairo reports a failure through an error object, not a null pointer, so the surface is
    // destroyed here like any other.
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  Painter(cr, series, look).Draw();
  // An error stays in the context and later drawing calls do nothing, so one check after Draw
  // covers them all. It is read before cairo_destroy lets go of the context.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  bool ok = !Failed(drawn, error);
  if (ok && format == ChartFormat::kPng)
    ok = !Failed(cairo_surface_write_to_png_stream(surface, Append, &bytes), error);
  // An SVG's bytes may still be waiting in cairo; finishing writes them through Append, so bytes
  // is complete only after this, and the status is asked again for errors in that step.
  cairo_surface_finish(surface);
  if (ok) ok = !Failed(cairo_surface_status(surface), error);
  cairo_surface_destroy(surface);
  // The fonts cairo found through fontconfig stay in caches of both for
  // the rest of the program; with no cairo object left, they are let go,
  // so that a picture costs no memory after it is drawn.
  cairo_debug_reset_static_data();
  // Both calls act on the whole process, so no other thread may be using cairo or fontconfig at
  // this time.
  FcFini();
  return ok;
}

}  // namespace hub
