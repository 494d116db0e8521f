/*
 * Makes up daily stock prices by formula and writes them as text in several file layouts, along
 * with a splits file. MadeUpRows works in the latest shares and uses LatestShares to turn each day
 * back into the prices and volume traded then. CsvText only formats those rows, so the same rows
 * can be written in each layout and compared with what is read back.
 */
#include "tests/harness/price_csv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace qm::harness {

namespace {

double Cents(double v) { return std::round(v * 100) / 100; }

std::string IsoText(qmhost::Day d) {
  const qmhost::YearMonthDay c = qmhost::CalendarOf(d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

std::string UsText(qmhost::Day d) {
  const qmhost::YearMonthDay c = qmhost::CalendarOf(d);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", c.month, c.day, c.year);
  return text;
}

std::string Format(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

qmhost::Day IsoDay(const char* text) {
  qmhost::Day d = 0;
  if (!qmhost::ParseIsoDate(text, d)) throw std::invalid_argument(std::string("not yyyy-mm-dd: ") + text);
  return d;
}

double LatestShares(const std::vector<CsvSplit>& splits, qmhost::Day day) {
  double f = 1;
  // The split day itself already trades in new shares, so only earlier days are scaled. A 2:1
  // split gives 0.5 before its day and 1 from it on; the cast keeps 1 / 2 from becoming 0 in whole
  // numbers.
  for (const CsvSplit& s : splits)
    if (day < IsoDay(s.day)) f *= static_cast<double>(s.old_shares) / s.new_shares;
  return f;
}

std::vector<CsvRow> MadeUpRows(const char* first, const char* last, int salt, const std::vector<CsvSplit>& splits,
                               const std::vector<const char*>& gaps) {
  std::vector<qmhost::Day> skipped;
  for (const char* g : gaps) skipped.push_back(IsoDay(g));
  std::vector<CsvRow> rows;
  int i = 0;
  for (qmhost::Day d = IsoDay(first); d <= IsoDay(last); ++d) {
    if (!qmhost::IsMarketDay(d)) continue;
    // Counted before the gap test, so that leaving a day out does not change the prices of the
    // days after it.
    ++i;
    if (std::find(skipped.begin(), skipped.end(), d) != skipped.end()) continue;
    // With salt 0 and i = 9 this is 50 + 5.049 + 0.36, about 55.41. Before a 2:1 split traded is
    // 2, so the open is stored as 110.82 and the volume of 1111105 as 555553.
    const double base = 50 + 7 * salt + 6 * std::sin(i / 9.0) + 0.04 * i;
    const double traded = 1 / LatestShares(splits, d);
    const double open = base;
    const double close = base + 0.85 * std::sin(i * 1.7 + salt);
    CsvRow r;
    r.day = d;
    r.open = Cents(open * traded);
    r.close = Cents(close * traded);
    // High and low are set off from the outer of open and close, so rounding to cents cannot put
    // them in the wrong order.
    r.high = Cents((std::max(open, close) + 0.25 + 0.1 * (i % 4)) * traded);
    r.low = Cents((std::min(open, close) - 0.2 - 0.05 * (i % 3)) * traded);
    r.volume = std::llround((1000000 + 12345 * i + 37 * salt) / traded);
    rows.push_back(r);
  }
  return rows;
}

std::string CsvText(CsvLayout layout, const std::vector<CsvRow>& rows) {
  std::string text;
  switch (layout) {
    case CsvLayout::kHost:
      // Each row ends in a comma because its open interest is left empty.
      text = "date,open,high,low,close,volume,open_interest\n";
      for (const CsvRow& r : rows)
        text += IsoText(r.day) + "," + Format("%.2f", r.open) + "," + Format("%.2f", r.high) + "," +
                Format("%.2f", r.low) + "," + Format("%.2f", r.close) + "," + std::to_string(r.volume) + ",\n";
      break;
    case CsvLayout::kDownloader:
      // Six decimals of float noise, and an adjusted close that must not be served.
      text = "Date,Open,High,Low,Close,Adj Close,Volume\n";
      for (const CsvRow& r : rows)
        text += IsoText(r.day) + "," + Format("%.6f", r.open + 2e-6) + "," + Format("%.6f", r.high) + "," +
                Format("%.6f", r.low - 1e-6) + "," + Format("%.6f", r.close) + "," +
                Format("%.6f", r.close * 0.97) + "," + std::to_string(r.volume) + "\n";
      break;
    case CsvLayout::kCloses:
      text = "Date,Close\n";
      for (const CsvRow& r : rows) text += IsoText(r.day) + "," + Format("%.2f", r.close) + "\n";
      break;
    case CsvLayout::kBroker:
      text = "Date,Close/Last,Volume,Open,High,Low\r\n";
      // Walking backwards gives newest first only when rows run from oldest to newest, as
      // MadeUpRows returns them.
      for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        text += UsText(it->day) + "," + Format("$%.2f", it->close) + "," + std::to_string(it->volume) + "," +
                Format("$%.2f", it->open) + "," + Format("$%.2f", it->high) + "," + Format("$%.2f", it->low) + "\r\n";
      break;
  }
  return text;
}

std::string SplitsText(const std::vector<CsvSplit>& splits) {
  std::string text = "Date,Ratio\n";
  // The ratio text is written as given, not worked out from the share counts, so the two must
  // agree in each CsvSplit.
  for (const CsvSplit& s : splits) text += std::string(s.day) + "," + s.ratio + "\n";
  return text;
}

}  // namespace qm::harness
