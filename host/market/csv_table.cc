/*
 * Turns CSV text into a table of trimmed text cells, finds which column plays which role, and
 * converts single cells to dates, amounts and counts. ReadCsvTable comes first; MapColumns takes
 * its header and gives column positions that are valid in each of its rows; the Parse functions
 * then work on one cell at a time. Failure is a false return, and the table, column and date
 * functions add a text saying what is wrong. Nothing is kept between calls.
 */
#include "host/market/csv_table.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qmhost {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The carriage return counts as blank, so lines ending in CR LF lose it when trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The fields of one line; false when a quote is not closed on it.
bool SplitLine(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  size_t i = 0;
  // Each pass takes one field and the loop ends at the field with no comma after it. A trailing
  // comma therefore leaves one more, empty field: "a," gives two.
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          // Two quotes in a row inside a quoted field stand for one; a single quote closes the
          // field.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      // Whatever follows the closing quote up to the comma belongs to it.
      const size_t comma = line.find(',', i);
      field += Trimmed(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
      // Trimmed once more, so blanks just inside the quotes are lost too.
      fields.push_back(Trimmed(field));
      if (comma == std::string_view::npos) return true;
      i = comma + 1;
      continue;
    }
    const size_t comma = line.find(',', i);
    fields.push_back(Trimmed(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i)));
    if (comma == std::string_view::npos) return true;
    i = comma + 1;
  }
}

bool AllEmpty(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    if (!f.empty()) return false;
  }
  return true;
}

// Digits at text[pos], at most max; the count read.
size_t Digits(std::string_view text, size_t& pos, size_t max, int& value) {
  // Leaves pos at the first character not taken, where callers check for a separator or the end.
  // With a max of 8 the value fits an int.
  value = 0;
  size_t n = 0;
  while (pos < text.size() && n < max && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
    ++n;
  }
  return n;
}

// The number in text without "$" and thousands commas; false when it is none.
bool Number(std::string_view text, double& out) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "$" is dropped only in first place; anywhere else it stays and is refused below. Commas are
    // dropped wherever they stand: "$1,234.50" becomes 1234.50.
    if (c == '$' && i == 0) continue;
    if (c == ',') continue;
    plain += c;
  }
  if (plain.empty()) return false;
  // Keeps from strtod the forms it would otherwise accept, such as "inf", "nan", hexadecimal and
  // leading blanks.
  for (char c : plain) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E'))
      return false;
  }
  char* end = nullptr;
  out = std::strtod(plain.c_str(), &end);
  // The whole text must be used up, which refuses "1-2" and "1e"; an overflow such as "1e999" is
  // not finite. By now out has been written even when the answer is false.
  return end == plain.c_str() + plain.size() && std::isfinite(out);
}

}  // namespace

bool ReadCsvTable(std::string_view text, CsvTable& out, int& line, std::string& what) {
  out = CsvTable{};
  // Left in place, the mark would become part of the first column's name and hide a quote that
  // opens it.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  line = 0;
  size_t at = 0;
  bool have_header = false;
  std::vector<std::string> fields;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string_view raw = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    ++line;
    // Blank lines are skipped after being counted, so the numbers in messages and rows match the
    // text.
    if (Trimmed(raw).empty()) continue;
    if (!SplitLine(raw, fields)) {
      what = "a quoted field is not closed on its line";
      return false;
    }
    if (!have_header) {
      out.header = fields;
      out.header_line = line;
      have_header = true;
      continue;
    }
    // Tested before the number of fields, so a line of nothing but commas is skipped even when it
    // is longer than the header.
    if (AllEmpty(fields)) continue;
    // Extra fields are refused rather than cut: an unquoted 1,234 splits in two and would shift
    // the cells after it.
    if (fields.size() > out.header.size()) {
      what = std::to_string(fields.size()) + " fields, but the header names " +
             std::to_string(out.header.size()) + " columns (a number with a thousands comma must stand in quotes)";
      return false;
    }
    // Short rows are filled with empty cells, so a column position from the header can index any
    // row.
    fields.resize(out.header.size());
    out.rows.push_back({line, fields});
  }
  if (!have_header) {
    line = 1;
    what = "the file is empty";
    return false;
  }
  return true;
}

// Reduces a name to small letters and digits, so that "Adj. Close" and "adj_close" both become
// "adjclose". The names in a ColumnRole must already be in this form, as MapColumns compares them
// unchanged.
std::string NameKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) key += static_cast<char>(std::tolower(u));
    else if (std::isdigit(u)) key += c;
  }
  return key;
}

bool MapColumns(const std::vector<std::string>& header, std::span<const ColumnRole> roles,
                std::vector<int>& columns, std::vector<std::string>& unused, std::string& what) {
  // -1 marks a role without a column. It remains for a role that is not needed, so callers must
  // test for it before indexing a row.
  columns.assign(roles.size(), -1);
  unused.clear();
  for (size_t c = 0; c < header.size(); ++c) {
    const std::string key = NameKey(header[c]);
    bool taken = false;
    // The first role that knows the name takes the column. A second column for that role is an
    // error, not passed on to a later role.
    for (size_t r = 0; r < roles.size() && !taken; ++r) {
      for (std::string_view name : roles[r].names) {
        if (key != name) continue;
        if (columns[r] >= 0) {
          what = "the columns \"" + header[static_cast<size_t>(columns[r])] + "\" and \"" + header[c] +
                 "\" both give " + std::string(roles[r].role) + "; keep one";
          return false;
        }
        columns[r] = static_cast<int>(c);
        taken = true;
        break;
      }
    }
    if (!taken) unused.push_back(header[c]);
  }
  for (size_t r = 0; r < roles.size(); ++r) {
    if (!roles[r].needed || columns[r] >= 0) continue;
    std::string names;
    for (std::string_view n : roles[r].names) names += std::string(names.empty() ? "\"" : ", \"") + std::string(n) + "\"";
    std::string found;
    for (const std::string& h : header) found += std::string(found.empty() ? "\"" : ", \"") + h + "\"";
    what = "no column gives " + std::string(roles[r].role) + " (named one of " + names + "); the header has " +
           found;
    return false;
  }
  return true;
}

bool ParseTableDate(std::string_view text, Day& out, DateForm& form, std::string& why) {
  why.clear();
  auto bad = [&](std::string_view reason) {
    why = "\"" + std::string(text) + "\" is not a date " + std::string(reason);
    return false;
  };
  size_t pos = 0;
  int a = 0, b = 0, c = 0;
  // The number of leading digits and the character after them decide the form: 8 to the end, 4
  // before "-" or "/", or 1 to 2 before "/".
  const size_t na = Digits(text, pos, 8, a);
  if (na == 8 && pos == text.size()) {
    form = DateForm::kDigits;
    // 19871019 is taken apart as 1987, 10 and 19. Since bad returns false, a failed DayOf sets the
    // reason and the result in one expression.
    return DayOf(a / 10000, a / 100 % 100, a % 100, out) || bad("(yyyymmdd: no such day)");
  }
  if (na == 4 && pos < text.size() && (text[pos] == '-' || text[pos] == '/')) {
    const char sep = text[pos++];
    // Both separators must be the same, and month and day may have one digit: "1987-3-1" passes,
    // "1987/3-1" does not.
    if (Digits(text, pos, 2, b) == 0 || pos >= text.size() || text[pos++] != sep ||
        Digits(text, pos, 2, c) == 0 || pos != text.size())
      return bad("(yyyy-mm-dd or mm/dd/yyyy)");
    form = DateForm::kIso;
    return DayOf(a, b, c, out) || bad("(yyyy-mm-dd: no such day)");
  }
  if ((na == 1 || na == 2) && pos < text.size() && text[pos] == '/') {
    ++pos;
    if (Digits(text, pos, 2, b) == 0 || pos >= text.size() || text[pos++] != '/')
      return bad("(yyyy-mm-dd or mm/dd/yyyy)");
    const size_t nc = Digits(text, pos, 4, c);
    if (pos != text.size()) return bad("(yyyy-mm-dd or mm/dd/yyyy)");
    if (nc == 2) return bad("with a four-digit year (mm/dd/yyyy): a two-digit year could be of two centuries");
    if (nc != 4) return bad("(mm/dd/yyyy)");
    form = DateForm::kUs;
    // "19/10/1987" can only be day first and is refused with that reason. "03/04/1987" could be
    // either and is read as March 4.
    if (a > 12 && b <= 12) return bad("month first (mm/dd/yyyy): it reads as day first");
    return DayOf(c, a, b, out) || bad("(mm/dd/yyyy: no such day)");
  }
  return bad("(yyyy-mm-dd or mm/dd/yyyy)");
}

std::string_view DateFormText(DateForm form) {
  switch (form) {
    case DateForm::kIso: return "yyyy-mm-dd";
    case DateForm::kUs: return "mm/dd/yyyy";
    case DateForm::kDigits: return "yyyymmdd";
  }
  return "";
}

// An empty cell is no amount and fails, whereas ParseCount reads it as 0.
bool ParseAmount(std::string_view text, double& out) { return Number(text, out) && out >= 0; }

bool ParseCount(std::string_view text, int64_t& out) {
  if (text.empty()) {
    out = 0;
    return true;
  }
  double v = 0;
  // The limit lies below 2 to the power 53, so whole numbers up to it are exact in a double and
  // fit the result. Fractions are then rounded: "1.5" gives 2.
  if (!Number(text, v) || v < 0 || v > 9e15) return false;
  out = static_cast<int64_t>(std::llround(v));
  return true;
}

}  // namespace qmhost
