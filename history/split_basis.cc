#include "history/split_basis.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "history/history_files.h"
#include "history/history_notes.h"
#include "history/request_planning.h"
#include "platform/price_history.h"

namespace qm {

namespace {

// Prices of one day on one basis agree to the rounding of a single; two
// bases differ by a split, a factor of at least 1 + 1/100.
bool SameRatio(double a, double b) { return std::fabs(a / b - 1) < 1e-3; }

// The ratio of a split (new shares for old, up to 10 for 10) that ratio is;
// false when there is none.
bool SplitRatio(double ratio, float& factor) {
  constexpr int kMaxShares = 10;
  for (int q = 1; q <= kMaxShares; ++q) {
    const double p = std::round(ratio * q);
    if (p >= 1 && p <= kMaxShares && p != q && SameRatio(ratio, p / q)) {
      factor = static_cast<float>(p) / static_cast<float>(q);
      return true;
    }
  }
  return false;
}

// Whether the high and low of the day compared (where both have them) moved
// by the ratio of its close.
bool AllPricesAgree(const HistoryTask& task, double ratio) {
  const PriceRecord& s = task.compared_stored;
  const PriceRecord& p = task.compared_page;
  const auto agrees = [ratio](float page, float stored) {
    return page <= 0 || stored <= 0 || SameRatio(static_cast<double>(page) / stored, ratio);
  };
  return agrees(p.high, s.high) && agrees(p.low, s.low);
}

void Scale(HistoryColumns& c, size_t i, float factor) {
  c.high[i] *= factor;
  c.low[i] *= factor;
  c.close[i] *= factor;
  c.open[i] *= factor;
  c.volume[i] /= factor;
}

// AppendMode loaded the last stored records only: every stored record is
// loaded now, the columns widened over them, the entry's rows kept, and the
// file is to be rewritten. False when a failure stopped the load.
bool LoadWholeFile(Run& run, HistoryTask& task) {
  HistoryColumns fetched = std::move(task.columns);
  task.append_mode = false;
  task.append_after = 0;
  task.range_start = std::min(task.range_start, std::max(task.issue.first_day, kFirstDay));
  task.column_top = ColumnTopFor(task.entry.period, task.range_start, task.range_end);
  task.columns.Size(task.column_top);
  const bool whole = LoadStoredHistory(run, task);
  if (FailureRecorded(run)) return false;
  if (!whole) NoteProblem(task, kNoteBadFile);
  HistoryColumns& c = task.columns;
  for (int32_t j = 0; j <= fetched.Top(); ++j) {
    const auto from = static_cast<size_t>(j);
    if (fetched.day[from] == 0 || fetched.stored[from] == kRowLoaded) continue;
    const int32_t row = HistoryRow(task.entry.period, fetched.day[from], task.range_start);
    if (!c.HasRow(row)) continue;
    const auto i = static_cast<size_t>(row);
    c.day[i] = fetched.day[from];
    c.volume[i] = fetched.volume[from];
    c.open_interest[i] = fetched.open_interest[from];
    c.close[i] = fetched.close[from];
    c.high[i] = fetched.high[from];
    c.low[i] = fetched.low[from];
    c.open[i] = fetched.open[from];
    c.stored[i] = fetched.stored[from];
  }
  return true;
}

}  // namespace

void AddSplitNotice(HistoryTask& task, int16_t day, float factor) {
  if (day <= 0 || factor == 1 || !(factor > 0)) return;
  auto& n = task.notices;
  const auto at = std::lower_bound(n.begin(), n.end(), day,
                                   [](const HistoryTask::SplitNotice& s, int16_t d) { return s.day < d; });
  if (at != n.end() && at->day == day && at->factor == factor) return;
  n.insert(at, HistoryTask::SplitNotice{day, factor});
}

float SplitFactorFor(const HistoryTask& task, int16_t day) {
  float f = 1;
  for (const HistoryTask::SplitNotice& s : task.notices)
    if (s.day > day) f *= s.factor;
  return f;
}

void NoteComparison(HistoryTask& task, int32_t row, float high, float low, float close) {
  const auto i = static_cast<size_t>(row);
  const HistoryColumns& c = task.columns;
  if (c.stored[i] != kRowLoaded || c.close[i] <= 0 || !(close > 0) || c.day[i] < task.compared_day) return;
  task.compared_day = c.day[i];
  task.compared_stored = c.Record(row);
  task.compared_page.high = high;
  task.compared_page.low = low;
  task.compared_page.close = close;
}

int16_t DayToCompare(const HistoryTask& task) {
  if (task.compared_day != 0 || task.notices.empty()) return 0;
  const HistoryColumns& c = task.columns;
  const int16_t latest = task.notices.back().day;
  int16_t newest = 0, priced = 0;
  for (int32_t j = c.Top(); j >= 0; --j) {
    const auto i = static_cast<size_t>(j);
    if (c.stored[i] != kRowLoaded || c.day[i] == 0 || c.day[i] >= latest) continue;
    if (c.close[i] > 0 && c.volume[i] > 0) return c.day[i];
    if (newest == 0) newest = c.day[i];
    if (priced == 0 && c.close[i] > 0) priced = c.day[i];
  }
  return priced != 0 ? priced : newest;
}

Basis SettleBasis(Run& run, HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  HistoryColumns& c = task.columns;
  Basis basis = Basis::kOne;
  float factor = 1;
  if (task.compared_day != 0) {
    const double ratio = static_cast<double>(task.compared_page.close) / task.compared_stored.close;
    if (!SameRatio(ratio, 1) && AllPricesAgree(task, ratio)) {
      // The stored records were written before the latest splits were
      // announced: the ratio is the product of the latest notices after the
      // day compared, taken in the order the lines' factors take them.
      for (size_t first = task.notices.size(); first-- > 0 && task.notices[first].day > task.compared_day;) {
        float product = 1;
        for (size_t k = first; k < task.notices.size(); ++k) product *= task.notices[k].factor;
        if (SameRatio(ratio, product)) {
          basis = Basis::kStoredAdjusted;
          factor = product;
          break;
        }
      }
      // The stored records have splits the entry's pages did not announce.
      if (basis == Basis::kOne && SplitRatio(1 / ratio, factor)) basis = Basis::kFetchedAdjusted;
    }
  } else if (DayToCompare(task) != 0) {
    // Nothing compared: a record still loaded that a notice concerns may or
    // may not have been adjusted for it.
    basis = Basis::kUnknown;
  }
  switch (basis) {
    case Basis::kOne:
      break;
    case Basis::kStoredAdjusted:
      if (task.append_mode && !LoadWholeFile(run, task)) return basis;
      for (size_t i = 0; i < c.day.size(); ++i)
        if (c.day[i] != 0 && c.stored[i] == kRowLoaded) Scale(c, i, factor);
      break;
    case Basis::kFetchedAdjusted:
      for (size_t i = 0; i < c.day.size(); ++i)
        if (c.day[i] != 0 && c.stored[i] == kRowFetched && c.low[i] != -1) Scale(c, i, factor);
      break;
    case Basis::kUnknown:
      NoteProblem(task, kNoteBasisUnknown);
      FinishGroup(task, taken, at);
      task.issue_ready = false;
      break;
  }
  for (uint8_t& s : task.columns.stored)
    if (s == kRowFetched) s = 0;
  return basis;
}

}  // namespace qm
