#include "hub/quotes_view.h"

#include <cstdio>
#include <string_view>

#include "line/reply_text.h"

namespace hub {

namespace {

// Columns (1-based, inclusive) of the service's quote line as quotes.dat
// holds it: the page line from its 9th character after the type letter and
// the 8-character issue code, so one column to the right of the page's.
struct Span {
  size_t from, to;
};
constexpr Span kLast{10, 19}, kChange{20, 26}, kHigh{27, 35}, kLow{36, 44}, kVolume{45, 54},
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
  if (s.find_first_of(",\"") == std::string::npos) return s;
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
      row.note = first;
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

void PrintQuotesTable(std::ostream& out, const std::string& quotes_text) {
  out << "T ISSUE     LAST      CHANGE  OPEN      HIGH      LOW       CLOSE     VOLUME    "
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
    out << r.type << " " << Cell(r.issue, 9) << " ";
    if (!r.note.empty()) {
      out << r.note << "\n";
      continue;
    }
    out << Cell(r.last, 9) << " " << Cell(r.change, 7) << " " << Cell(r.open, 9) << " "
        << Cell(r.high, 9) << " " << Cell(r.low, 9) << " " << Cell(r.close, 9) << " "
        << Cell(r.volume, 9) << " " << Cell(r.open_interest, 9) << " " << Cell(r.yield, 6) << " "
        << Cell(r.ratio, 4) << " " << r.date;
    out << "\n";
  }
}

void PrintQuotesCsv(std::ostream& out, const std::string& quotes_text) {
  out << "type,issue,last,change,open,high,low,close,volume,open_interest,yield,pe,date,note\n";
  for (const std::string& line : QuoteFileLines(quotes_text)) {
    QuoteRow r;
    if (!ParseQuoteLine(line, r)) continue;
    out << r.type;
    for (const std::string* v : {&r.issue, &r.last, &r.change, &r.open, &r.high, &r.low, &r.close,
                                 &r.volume, &r.open_interest, &r.yield, &r.ratio, &r.date, &r.note})
      out << "," << Csv(*v);
    out << "\n";
  }
}

}  // namespace hub
