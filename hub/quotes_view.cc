#include "hub/quotes_view.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "driver/block_file.h"
#include "hub/history_view.h"
#include "line/reply_text.h"
#include "platform/dates.h"

namespace hub {

namespace {

// Columns (1-based, inclusive) of the service's quote line as quotes.dat
// holds it: the page line from its 9th character after the type letter and
// the 8-character issue code, so one column to the right of the page's.
struct Span {
  size_t from, to;
};
constexpr size_t kNewsColumn = 10;  // the service's news mark, before the last price
constexpr Span kLast{11, 19}, kChange{20, 26}, kHigh{27, 35}, kLow{36, 44}, kVolume{45, 54},
    kYield{55, 61}, kRatio{62, 66}, kDate{67, 80};
// The formatted forms' values start at fixed columns (a value too long for
// its place moves the rest to the next line, which is read as the same row).
constexpr size_t kMarkerColumn = 10;  // "  . . ." of the close and note forms
constexpr size_t kFormColumns[] = {12, 22, 32, 42, 52, 62};

std::string Trimmed(std::string_view s) {
  return std::string(qm::TrimTrailing(qm::TrimLeading(s)));
}

// The text of columns from-to, blanks around it and control characters in it
// removed (a line may carry a mark of the service's page).
std::string Field(const std::string& line, size_t from, size_t to) {
  if (line.size() < from) return "";
  std::string text;
  for (char c : line.substr(from - 1, to - from + 1)) {
    if (static_cast<unsigned char>(c) >= 32) text += c;
  }
  return Trimmed(text);
}

std::string Field(const std::string& line, Span s) { return Field(line, s.from, s.to); }

std::string Csv(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Cell(const std::string& s, size_t width) {
  std::string out = s;
  if (out.size() < width) out.resize(width, ' ');
  return out;
}

}  // namespace

std::vector<std::string> QuoteFileLines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    from = end + 1;
  }
  return out;
}

bool ParseQuoteLine(const std::string& line, QuoteRow& row) {
  if (line.size() < 2 || line.rfind("DATE ", 0) == 0) return false;
  row = QuoteRow{};
  row.type = line[0];
  row.issue = Field(line, 2, 9);
  // A line cut short (a full disk, a file edited by hand) is read as far as
  // it goes.
  const bool marked = line.size() >= kMarkerColumn - 1 + 7 &&
                      line.compare(kMarkerColumn - 1, 7, "  . . .") == 0;
  const bool formatted = row.type == 'W' || row.type == 'V' || row.type == 'X';
  if (!formatted) {
    row.news = line.size() >= kNewsColumn && line[kNewsColumn - 1] == 'n';
    // A symbol the service refused has its words where the prices would be.
    const std::string first = Field(line, kLast.from, line.size());
    if (!first.empty() && std::isalpha(static_cast<unsigned char>(first[0]))) {
      row.status = first;
      return true;
    }
    row.last = Field(line, kLast);
    row.change = Field(line, kChange);
    row.high = Field(line, kHigh);
    row.low = Field(line, kLow);
    row.volume = Field(line, kVolume);
    row.yield = Field(line, kYield);
    row.ratio = Field(line, kRatio);
    row.date = Field(line, kDate);
    return true;
  }
  auto at = [&](size_t i) {
    const size_t from = kFormColumns[i];
    const size_t to = i + 1 < std::size(kFormColumns) ? kFormColumns[i + 1] - 1 : line.size();
    return Field(line, from, to);
  };
  if (marked) {
    const std::string first = Field(line, kFormColumns[2], line.size());
    if (!first.empty() && (first[0] < '0' || first[0] > '9') && first[0] != '-' &&
        first[0] != '.') {
      row.status = first;
      return true;
    }
    row.high = at(2);
    row.low = at(3);
    row.close = at(4);
    row.volume = at(5);
    return true;
  }
  row.open_interest = at(0);
  row.open = at(1);
  row.high = at(2);
  row.low = at(3);
  row.close = at(4);
  row.volume = at(5);
  return true;
}

const std::vector<std::string>& QuoteColumns() {
  static const std::vector<std::string> columns = {
      "type", "issue", "status", "news", "last", "change", "open", "high",
      "low",  "close", "volume", "open_interest", "yield", "pe", "date", "quote_date"};
  return columns;
}

std::string QuoteDate(const std::string& quotes_text) {
  for (const std::string& line : QuoteFileLines(quotes_text)) {
    if (line.rfind("DATE", 0) != 0) continue;
    const std::string text = Trimmed(line.substr(4));
    return IsoDate(qm::DateToDay(text.substr(0, text.find(' '))));
  }
  return "";
}

void PrintQuotesTable(std::ostream& out, const std::string& quotes_text) {
  out << "T ISSUE    N LAST      CHANGE  OPEN      HIGH      LOW       CLOSE     VOLUME    "
         "OPEN INT  YIELD  P/E  DATE\n";
  for (const std::string& line : QuoteFileLines(quotes_text)) {
    QuoteRow r;
    if (!ParseQuoteLine(line, r)) {
      if (line.rfind("DATE", 0) == 0) {
        out << "quote date: " << Trimmed(line.substr(4)) << "\n";
      } else if (!Trimmed(line).empty()) {
        out << "line not read: " << Trimmed(line) << "\n";
      }
      continue;
    }
    out << r.type << " " << Cell(r.issue, 8) << " " << (r.news ? "n" : " ") << " ";
    if (r.status != kQuotePriced) {
      out << r.status << "\n";
      continue;
    }
    std::string text = Cell(r.last, 9) + " " + Cell(r.change, 7) + " " + Cell(r.open, 9) + " " +
                       Cell(r.high, 9) + " " + Cell(r.low, 9) + " " + Cell(r.close, 9) + " " +
                       Cell(r.volume, 9) + " " + Cell(r.open_interest, 9) + " " +
                       Cell(r.yield, 6) + " " + Cell(r.ratio, 4) + " " + r.date;
    out << qm::TrimTrailing(text) << "\n";
  }
}

namespace {

// The number a value writes, as plain decimal text ("+0.03" 0.03, ".5" 0.5,
// "152858^" 152858); "" when it is none.
std::string PlainNumber(std::string v) {
  if (!v.empty() && v.back() == '^') v.pop_back();
  std::string sign;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    if (v[0] == '-') sign = "-";
    v.erase(0, 1);
  }
  const size_t point = v.find('.');
  const bool digits = v.find_first_of("0123456789") != std::string::npos;
  if (!digits || v.find_first_not_of("0123456789.") != std::string::npos ||
      (point != std::string::npos && v.find('.', point + 1) != std::string::npos))
    return "";
  if (v[0] == '.') v.insert(0, "0");
  if (v.back() == '.') v.pop_back();
  return sign + v;
}

std::string IsoOf(const std::string& date) {
  return date.empty() ? "" : IsoDate(qm::DateToDay(date));
}

// The row's values by QuoteColumns, as the CSV writes them.
std::vector<std::string> QuoteFields(const QuoteRow& r, const std::string& quote_date) {
  std::vector<std::string> fields = {std::string(1, r.type), r.issue, r.status,
                                     r.news ? "true" : "false"};
  for (const std::string* v : {&r.last, &r.change, &r.open, &r.high, &r.low, &r.close,
                               &r.volume, &r.open_interest, &r.yield, &r.ratio})
    fields.push_back(PlainNumber(*v));
  fields.push_back(IsoOf(r.date));
  fields.push_back(quote_date);
  return fields;
}

Json Text(const std::string& bytes) { return qm::ToJsonText(bytes); }

}  // namespace

void PrintQuotesCsv(std::ostream& out, const std::string& quotes_text) {
  const auto line = [&out](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) out << (i > 0 ? "," : "") << Csv(fields[i]);
    out << "\r\n";
  };
  line(QuoteColumns());
  const std::string date = QuoteDate(quotes_text);
  for (const std::string& text : QuoteFileLines(quotes_text)) {
    QuoteRow r;
    if (ParseQuoteLine(text, r)) line(QuoteFields(r, date));
  }
}

Json QuotesJson(const std::string& quotes_text, const std::string* headline_text) {
  Json doc = Json::object();
  const std::string date = QuoteDate(quotes_text);
  doc["quote_date"] = date.empty() ? Json(nullptr) : Json(date);
  Json quotes = Json::array();
  for (const std::string& text : QuoteFileLines(quotes_text)) {
    QuoteRow r;
    if (!ParseQuoteLine(text, r)) continue;
    const std::vector<std::string> fields = QuoteFields(r, date);
    Json q = Json::object();
    const std::vector<std::string>& keys = QuoteColumns();
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string& k = keys[i];
      const std::string& v = fields[i];
      if (k == "news") {
        q[k] = r.news;
      } else if (v.empty()) {
        q[k] = nullptr;
      } else if (k == "type" || k == "issue" || k == "status" || k == "date" || k == "quote_date") {
        q[k] = Text(v);
      } else if (v.find('.') == std::string::npos && v.size() < 18) {
        q[k] = std::stoll(v);
      } else {
        q[k] = std::stod(v);
      }
    }
    quotes.push_back(q);
  }
  doc["quotes"] = quotes;
  if (headline_text == nullptr) {
    doc["headlines"] = nullptr;
    return doc;
  }
  // After the date line, an issue's heading ("HON 9:40am") and its
  // headlines: each begins with its date stamp ("12/22 9:40am  ..."), its
  // further lines with blanks.
  Json headlines = Json::array();
  const std::vector<std::string> lines = QuoteFileLines(*headline_text);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const bool stamp = l.size() >= 5 && std::isdigit(static_cast<unsigned char>(l[0])) &&
                       l[2] == '/';
    if (l.empty()) continue;
    if (l[0] != ' ' && !stamp) {
      const std::string heading = Trimmed(l);
      headlines.push_back({{"heading", Text(heading)},
                           {"symbol", Text(heading.substr(0, heading.find(' ')))},
                           {"lines", Json::array()}});
      continue;
    }
    if (headlines.empty())
      headlines.push_back({{"heading", nullptr}, {"symbol", nullptr}, {"lines", Json::array()}});
    headlines.back()["lines"].push_back(Text(std::string(qm::TrimTrailing(l))));
  }
  doc["headlines"] = headlines;
  return doc;
}

}  // namespace hub
