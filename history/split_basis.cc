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
// by the ratio of its close; the line's prices taken times fetched.
bool AllPricesAgree(const HistoryTask::Comparison& m, double ratio, double fetched) {
  const auto agrees = [ratio, fetched](float page, float stored) {
    return page <= 0 || stored <= 0 || SameRatio(page * fetched / stored, ratio);
  };
  return agrees(m.page.high, m.stored.high) && agrees(m.page.low, m.stored.low);
}

// What one comparison tells, the entry's rows taken times fetched (the
// factor they are to be adjusted by, 1 for none).
struct Verdict {
  Basis basis = Basis::kOne;
  float factor = 1;
};

Verdict Judge(const HistoryTask& task, const HistoryTask::Comparison& m, double fetched) {
  Verdict v;
  if (m.day == 0) return v;
  const double ratio = m.page.close * fetched / m.stored.close;
  if (SameRatio(ratio, 1) || !AllPricesAgree(m, ratio, fetched)) return v;
  // The stored records were written before the latest splits were
  // announced: the ratio is the product of the latest notices after the day
  // compared, taken in the order the lines' factors take them.
  for (size_t first = task.notices.size(); first-- > 0 && task.notices[first].day > m.day;) {
    float product = 1;
    for (size_t k = first; k < task.notices.size(); ++k) product *= task.notices[k].factor;
    if (SameRatio(ratio, product)) return {Basis::kStoredAdjusted, product};
  }
  // The stored records have splits the entry's pages did not announce.
  if (SplitRatio(1 / ratio, v.factor)) v.basis = Basis::kFetchedAdjusted;
  return v;
}

bool FetchedAny(const HistoryColumns& c) {
  return std::find(c.stored.begin(), c.stored.end(), kRowFetched) != c.stored.end();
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
  if (c.stored[i] != kRowLoaded || c.close[i] <= 0 || !(close > 0)) return;
  HistoryTask::Comparison m;
  m.day = c.day[i];
  m.stored = c.Record(row);
  m.page.high = high;
  m.page.low = low;
  m.page.close = close;
  if (m.day >= task.newest_compared.day) task.newest_compared = m;
  if (task.oldest_compared.day == 0 || m.day <= task.oldest_compared.day) task.oldest_compared = m;
}

int16_t DayToCompare(const HistoryTask& task) {
  if (task.newest_compared.day != 0 || task.notices.empty()) return 0;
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
  // The newest comparison tells the entry's rows and the records from its
  // day back to the oldest one's; the oldest, when it is older, the records
  // before it: the file's records may come from runs before and after a
  // split (an older fetch, then the quote history's newer days), and only a
  // day before the split tells whether the older ones lack it.
  const Verdict newest = Judge(task, task.newest_compared, 1);
  const float fetched = newest.basis == Basis::kFetchedAdjusted ? newest.factor : 1;
  Verdict oldest = newest;
  if (task.oldest_compared.day != 0 && task.oldest_compared.day < task.newest_compared.day)
    oldest = Judge(task, task.oldest_compared, fetched);
  const float stored_newer = newest.basis == Basis::kStoredAdjusted ? newest.factor : 1;
  const float stored_older = oldest.basis == Basis::kStoredAdjusted ? oldest.factor : 1;
  if (stored_newer != 1 || stored_older != 1) {
    basis = Basis::kStoredAdjusted;
  } else if (fetched != 1) {
    basis = Basis::kFetchedAdjusted;
  } else if ((task.db != Database::kTickvault || FetchedAny(c)) && DayToCompare(task) != 0) {
    // Nothing compared: a record still loaded that a notice concerns may or
    // may not have been adjusted for it. (A TICKVAULT report that brought no
    // row changes nothing of the file: there is nothing to settle.)
    basis = Basis::kUnknown;
  }
  if (basis == Basis::kStoredAdjusted && task.append_mode && !LoadWholeFile(run, task)) return basis;
  if (basis == Basis::kUnknown) {
    NoteProblem(task, kNoteBasisUnknown);
    FinishGroup(task, taken, at);
    task.issue_ready = false;
  }
  for (size_t i = 0; i < c.day.size(); ++i) {
    if (c.day[i] == 0) continue;
    if (c.stored[i] == kRowLoaded) {
      const float factor = c.day[i] < task.oldest_compared.day ? stored_older : stored_newer;
      if (factor != 1) Scale(c, i, factor);
    } else if (c.stored[i] == kRowFetched && c.low[i] != -1 && fetched != 1) {
      Scale(c, i, fetched);
    }
  }
  for (uint8_t& s : task.columns.stored)
    if (s == kRowFetched) s = 0;
  return basis;
}

}  // namespace qm
