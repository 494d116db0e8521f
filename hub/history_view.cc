/*
 * Turns a user's choice of issues into the entries of a history task, and reads a stored price
 * history back for display. On the way out, ChooseHistoryIssues walks the issue file, gives each
 * matching record a day range, and HistoryTaskRecord encodes the result. On the way back,
 * ReadIssueHistory fills an IssueHistory, HistoryFileProblem explains why it may be without
 * records, and the JSON, table and CSV writers render it. The writers take their columns from the
 * price layout of the issue's field code, where a negative position marks a field the layout
 * lacks. No state is kept between calls.
 */
#include "hub/history_view.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "history/history_entry.h"
#include "history/history_files.h"
#include "driver/block_file.h"
#include "hub/block_io.h"
#include "platform/dates.h"
#include "platform/market_calendar.h"

namespace hub {

namespace {

// Reaches in calendar days, for issues with no stored history. 3652 is ten years with two leap
// days: from 12/21/26 it leads back to 12/21/16.
constexpr int16_t kDailyReach = 365;
constexpr int16_t kWeeklyReach = 2 * 365;
constexpr int16_t kMonthlyReach = 3652;

// Takes off trailing blanks and NUL bytes, so a padded "IBM     " compares equal to a typed "IBM".
// Blanks inside or in front of the text stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

const char* PeriodName(char period) {
  switch (period) {
    case 'D': return "daily";
    case 'W': return "weekly";
    case 'M': return "monthly";
    default: return "of period ?";
  }
}

std::string Decimal(float value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// A quote inside the field is doubled and the whole field is then wrapped in quotes, so a"b
// becomes "a""b". Fields without special characters pass unchanged.
std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string IsoDate(int16_t day) {
  if (day <= 0) return "";
  const qm::CalendarDate d = qm::DayToCalendar(day);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// The to day is settled first, because both the check of the from day and the default reaches are
// measured against it. On false, chosen may already hold entries, since unknown names are only
// reported after the walk, so callers must go by the result.
bool ChooseHistoryIssues(const std::string& issue_file, const HistoryChoice& choice,
                         const std::string& today, std::vector<ChosenIssue>& chosen,
                         std::string& error) {
  chosen.clear();
  int16_t to = 0;
  if (!choice.to.empty()) {
    to = qm::DateToDay(choice.to);
    if (to == qm::kNoDay) {
      error = "\"" + choice.to + "\" is not a date MM/DD/YY";
      return false;
    }
  } else {
    // Starts at yesterday and steps back over closed days: on Monday 12/21/26 it passes Sunday and
    // Saturday and stops at Friday 12/18/26. kFirstDay bounds the walk. A to day given by the user
    // is taken as it is, even when the market was closed.
    to = static_cast<int16_t>(qm::DateToDay(today) - 1);
    while (to > qm::kFirstDay && qm::IsMarketClosed(to) != 0) --to;
  }
  // 0 stays in place when no from day was given, and the loop below tests for it.
  int16_t from = 0;
  if (!choice.from.empty()) {
    from = qm::DateToDay(choice.from);
    if (from == qm::kNoDay) {
      error = "\"" + choice.from + "\" is not a date MM/DD/YY";
      return false;
    }
    // Nothing could be fetched, and "up to date" would be a false word.
    if (from > to) {
      error = "--from " + choice.from + " is later than " +
              (choice.to.empty() ? "the last day to fetch, " + qm::DayToDate(to) +
                                       " (the trading day before today)"
                                 : "--to " + choice.to);
      return false;
    }
  }
  // Starts with each name asked for and loses those that match a record. What is left after the
  // loop matched nothing.
  std::vector<std::string> unknown = choice.names;
  // The division rounds down, so an incomplete record at the end of the file is ignored.
  const size_t count = issue_file.size() / qm::kIssueRecordLength;
  for (size_t k = 0; k < count; ++k) {
    ChosenIssue c;
    // The number is the record's place in the whole file, not among the chosen ones, because
    // RunHistory uses it to find the record again.
    c.record_number = static_cast<int16_t>(k + 1);
    c.issue = qm::DecodeIssueRecord(issue_file.substr(k * qm::kIssueRecordLength, qm::kIssueRecordLength));
    // Comes before the name match, so a name that exists only under another period stays in
    // unknown and is reported together with the period.
    if (choice.period != 0 && c.issue.period != choice.period) continue;
    const std::string name = Trimmed(c.issue.name);
    if (!choice.names.empty()) {
      if (std::find(choice.names.begin(), choice.names.end(), name) == choice.names.end()) continue;
      // Done before the up-to-date test below, so a named issue with nothing to fetch is not
      // called unknown. Erasing by value also clears a name that was typed twice.
      unknown.erase(std::remove(unknown.begin(), unknown.end(), name), unknown.end());
    }
    c.to_day = to;
    // A from day given by the user overrides the stored last day, so days already held can be
    // asked for again.
    if (from != 0) {
      c.from_day = from;
    } else if (c.issue.record_count > 0 && c.issue.last_day > 0) {
      // The day after the last stored one: a history ending 12/17/26 continues at 12/18/26.
      c.from_day = static_cast<int16_t>(c.issue.last_day + 1);
    } else {
      // A period letter other than M or W gets the daily reach.
      const int16_t reach = c.issue.period == 'M'   ? kMonthlyReach
                            : c.issue.period == 'W' ? kWeeklyReach
                                                    : kDailyReach;
      // The subtraction is done in int and held at kFirstDay before narrowing, so an early to day
      // cannot give a day before the first one.
      c.from_day = static_cast<int16_t>(std::max<int32_t>(qm::kFirstDay, to - reach));
    }
    // A history that ends on the to day starts one day after it and drops out here. Equal days
    // stay in as a fetch of a single day.
    if (c.from_day > c.to_day) continue;  // up to date
    chosen.push_back(c);
  }
  if (!unknown.empty()) {
    error = "no issue named";
    for (const std::string& n : unknown) error += " " + n;
    error += choice.period != 0 ? std::string(" of period ") + choice.period : "";
    error += " in the issue file";
    return false;
  }
  return true;
}

// Entries follow the order of chosen, which is the order of the issue file. An empty list gives
// just the two leading characters.
std::string HistoryTaskRecord(const std::vector<ChosenIssue>& chosen) {
  std::string record = "N ";
  for (const ChosenIssue& c : chosen) {
    record += qm::EncodeHistoryEntry(qm::HistoryEntry{c.issue.period, c.issue.type, c.record_number,
                                                      c.from_day, c.to_day, qm::kMarkerNone});
  }
  return record;
}

// Takes the first record that matches both name and period. A missing price file is no failure
// here: the result is true with file_found false, and HistoryFileProblem tells the user why. When
// no record matches, history is left as it was.
bool ReadIssueHistory(const std::string& issue_file_path, const std::string& history_path,
                      const std::string& name, char period, IssueHistory& history,
                      std::string& error) {
  std::string issues;
  if (!ReadWholeFile(issue_file_path, issues)) {
    error = issue_file_path + ": cannot read the issue file";
    return false;
  }
  std::string periods;  // of the records named name
  for (size_t k = 0; k < issues.size() / qm::kIssueRecordLength; ++k) {
    const qm::IssueRecord r =
        qm::DecodeIssueRecord(issues.substr(k * qm::kIssueRecordLength, qm::kIssueRecordLength));
    if (Trimmed(r.name) != name) continue;
    // Right name, wrong period: remembered only for the error text, which can then end in "(IBM
    // has records of period D, M)".
    if (r.period != period) {
      periods += std::string(periods.empty() ? "" : ", ") + r.period;
      continue;
    }
    history.record_number = static_cast<int16_t>(k + 1);
    history.issue = r;
    history.path = qm::PriceFileName(history_path, r);
    std::string bytes;
    // The caller may pass a struct used before, and its old records must not survive when this
    // file is missing or the count is 0.
    history.records.clear();
    history.file_found = ReadWholeFile(history.path, bytes);
    history.file_bytes = bytes.size();
    // The issue record's count limits what is decoded, so bytes in the file beyond that many
    // records are not shown.
    if (r.record_count > 0 && history.file_found)
      history.records = qm::DecodePriceFile(r.field_code, bytes, r.record_count);
    return true;
  }
  error = "no issue named " + name + " of period " + period + " in " + issue_file_path;
  if (!periods.empty()) error += " (" + name + " has records of period " + periods + ")";
  return false;
}

// The order of the tests matters. With a count of 0 no file is expected, so that comes first; a
// missing file would otherwise be reported as an empty one.
std::string HistoryFileProblem(const IssueHistory& h) {
  const std::string name = Trimmed(h.issue.name);
  const std::string counted = "its issue record counts " + std::to_string(h.issue.record_count) +
                              " records";
  if (h.issue.record_count <= 0)
    return name + " has no " + PeriodName(h.issue.period) +
           " history yet (its issue record counts no records; hub history fetches it)";
  if (!h.file_found) return h.path + ": no such file, though " + counted;
  if (h.file_bytes == 0) return h.path + ": the file is empty, though " + counted;
  if (h.records.empty()) return h.path + ": holds no whole record, though " + counted;
  return "";
}

// The order of these tests must stay the same as in HistoryFields, because headings and values are
// paired by position only.
std::vector<std::string> HistoryColumnNames(char field_code) {
  const qm::PriceLayout& l = qm::LayoutFor(field_code);
  std::vector<std::string> names = {"date"};
  if (l.open >= 0) names.push_back("open");
  if (l.high >= 0) names.push_back("high");
  if (l.low >= 0) names.push_back("low");
  if (l.close >= 0) names.push_back("close");
  if (l.volume >= 0) names.push_back("volume");
  if (l.open_interest >= 0) names.push_back("open_interest");
  return names;
}

// Gives exactly one value per name from HistoryColumnNames for the same field code. A field the
// layout lacks is left out here, not written as an empty text.
std::vector<std::string> HistoryFields(char field_code, const qm::PriceRecord& r) {
  const qm::PriceLayout& l = qm::LayoutFor(field_code);
  std::vector<std::string> fields = {IsoDate(r.day)};
  if (l.open >= 0) fields.push_back(Decimal(r.open));
  if (l.high >= 0) fields.push_back(Decimal(r.high));
  if (l.low >= 0) fields.push_back(Decimal(r.low));
  if (l.close >= 0) fields.push_back(Decimal(r.close));
  if (l.volume >= 0) fields.push_back(std::to_string(r.volume));
  if (l.open_interest >= 0) fields.push_back(std::to_string(r.open_interest));
  return fields;
}

// Unlike the table, each record here carries the full set of keys, with null for what the layout
// lacks. Prices go through Decimal and back, because 0.1f widened directly would be written as
// 0.10000000149011612.
Json HistoryJson(const IssueHistory& h) {
  const qm::IssueRecord& r = h.issue;
  const qm::PriceLayout& l = qm::LayoutFor(r.field_code);
  const auto text = [](const std::string& bytes) { return Json(qm::ToJsonText(Trimmed(bytes))); };
  // A single's shortest decimals, not the double it widens to.
  const auto price = [](bool held, float v) { return held ? Json(std::stod(Decimal(v))) : Json(nullptr); };
  const auto count = [](bool held, int32_t v) { return held ? Json(v) : Json(nullptr); };
  Json doc = Json::object();
  doc["name"] = text(r.name);
  doc["type"] = std::string(1, r.type);
  doc["symbol"] = text(r.symbol);
  doc["period"] = std::string(1, r.period);
  doc["field_code"] = std::string(1, r.field_code);
  // The count from the issue record. It can be larger than the length of "records" when the price
  // file is missing or short.
  doc["record_count"] = r.record_count;
  doc["file"] = h.path;
  doc["columns"] = HistoryColumnNames(r.field_code);
  Json records = Json::array();
  for (const qm::PriceRecord& p : h.records) {
    records.push_back({{"date", IsoDate(p.day)},
                       {"open", price(l.open >= 0, p.open)},
                       {"high", price(l.high >= 0, p.high)},
                       {"low", price(l.low >= 0, p.low)},
                       {"close", price(l.close >= 0, p.close)},
                       {"volume", count(l.volume >= 0, p.volume)},
                       {"open_interest", count(l.open_interest >= 0, p.open_interest)}});
  }
  doc["records"] = records;
  return doc;
}

// Builds the rows as text first, heading included, since the width of a column is known only after
// its last value has been seen.
void PrintHistoryTable(std::ostream& out, const IssueHistory& h) {
  const qm::IssueRecord& r = h.issue;
  out << Trimmed(r.name) << " (type " << r.type << ", " << PeriodName(r.period) << "), "
      << h.records.size() << " records in " << h.path;
  if (!h.records.empty())
    out << ", " << IsoDate(h.records.front().day) << " to " << IsoDate(h.records.back().day);
  out << "\n";
  std::vector<std::vector<std::string>> rows = {HistoryColumnNames(r.field_code)};
  for (const qm::PriceRecord& p : h.records) rows.push_back(HistoryFields(r.field_code, p));
  // Sized by the heading row, so no row may have more fields than it. HistoryFields keeps to that.
  std::vector<size_t> width(rows[0].size(), 0);
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out << "  ";
      // The width is the longest text of the column, so the difference cannot go below zero.
      // "date" over ten-character dates gets six blanks in front.
      out << std::string(width[i] - row[i].size(), ' ') << row[i];
    }
    out << "\n";
  }
}

// The heading and the records pass through the same lambda, so both get the same quoting and line
// ends. A history without records still gives its heading line.
void PrintHistoryCsv(std::ostream& out, const IssueHistory& h) {
  const auto line = [&out](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) out << (i > 0 ? "," : "") << CsvField(fields[i]);
    out << "\r\n";
  };
  line(HistoryColumnNames(h.issue.field_code));
  for (const qm::PriceRecord& p : h.records) line(HistoryFields(h.issue.field_code, p));
}

}  // namespace hub
