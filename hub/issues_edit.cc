/*
 * Edits and lists an issue file held whole in memory as a string of fixed-length records. The
 * functions take the bytes and give back new bytes or text, so reading and writing the file is
 * left to the caller. Changes, removals and the file name check find their record by trimmed name
 * and period through one lookup. A change is meant to pass CheckIssueChange first, then go through
 * AddOrChangeIssue, whose result CheckPriceFileName examines before it is kept.
 */
#include "hub/issues_edit.h"

#include <algorithm>
#include <cstdio>

#include "driver/block_file.h"
#include "history/history_files.h"
#include "hub/history_view.h"
#include "hub/package.h"
#include "line/reply_text.h"
#include "run/issue_entry.h"
#include "run/issue_record.h"

namespace hub {

namespace {

constexpr const char* kTypes = "SXVOBTMW";

// A blank or odd period byte reads as D, so a record without a period letter is found, shown and
// compared as the daily one.
char PeriodOf(const qm::IssueRecord& r) { return r.period == 'W' || r.period == 'M' ? r.period : 'D'; }

// The record index of name of period, or npos.
size_t Find(const std::string& file, const std::string& name, char period) {
  // The bound stops before a cut-off record: with 71-byte records, 150 bytes give offsets 0 and
  // 71, and the last 8 bytes are never decoded.
  for (size_t at = 0; at + qm::kIssueRecordLength <= file.size(); at += qm::kIssueRecordLength) {
    const qm::IssueRecord r =
        qm::DecodeIssueRecord(std::string_view(file).substr(at, qm::kIssueRecordLength));
    // The result is a byte offset, so the second record gives 71, not 1. Names compare whole and
    // with case, and of duplicates the first one wins.
    if (qm::TrimTrailing(r.name) == name && PeriodOf(r) == period) return at;
  }
  return std::string::npos;
}

// Passes bytes 32 to 126, with the blank only when blanks is set. An empty text passes too, so the
// name check tests for emptiness itself, while an empty symbol is allowed.
bool Printable(const std::string& s, bool blanks) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127 || (!blanks && c == ' ')) return false;
  }
  return true;
}

}  // namespace

void PrintIssues(std::ostream& out, const std::string& file) {
  out << "  #  NAME      TYPE  PERIOD  SYMBOL      NEWS  RECORDS\n";
  size_t n = 0;
  for (size_t at = 0; at + qm::kIssueRecordLength <= file.size(); at += qm::kIssueRecordLength) {
    const std::string bytes = file.substr(at, qm::kIssueRecordLength);
    const qm::IssueRecord r = qm::DecodeIssueRecord(bytes);
    char line[96];
    std::snprintf(line, sizeof line, "%3zu  %-8s  %c     %c       %-10s  %-4s  %d\n", ++n,
                  std::string(qm::TrimTrailing(r.name)).c_str(), r.type, PeriodOf(r),
                  std::string(qm::TrimTrailing(r.symbol)).c_str(),
                  bytes[kNewsFlagOffset] == qm::kNewsWanted ? "yes" : "no", r.record_count);
    out << line;
  }
  if (file.size() % qm::kIssueRecordLength != 0)
    out << "(the file ends with " << file.size() % qm::kIssueRecordLength
        << " bytes of a cut-off record)\n";
}

Json IssuesJson(const std::string& file, const std::string& history_path) {
  Json issues = Json::array();
  int n = 0;
  for (size_t at = 0; at + qm::kIssueRecordLength <= file.size(); at += qm::kIssueRecordLength) {
    const std::string bytes = file.substr(at, qm::kIssueRecordLength);
    const qm::IssueRecord r = qm::DecodeIssueRecord(bytes);
    const std::string symbol(qm::TrimTrailing(r.symbol));
    issues.push_back({{"record", ++n},
                      {"name", qm::ToJsonText(std::string(qm::TrimTrailing(r.name)))},
                      {"type", qm::ToJsonText(std::string(1, r.type))},
                      {"period", std::string(1, PeriodOf(r))},
                      {"symbol", symbol.empty() ? Json(nullptr) : Json(qm::ToJsonText(symbol))},
                      {"news", bytes[kNewsFlagOffset] == qm::kNewsWanted},
                      {"field_code", qm::ToJsonText(std::string(1, r.field_code))},
                      {"record_count", r.record_count},
                      {"first_day", r.first_day > 0 ? Json(IsoDate(r.first_day)) : Json(nullptr)},
                      {"last_day", r.last_day > 0 ? Json(IsoDate(r.last_day)) : Json(nullptr)},
                      {"file", qm::ToJsonText(qm::PriceFileName(history_path, r))}});
  }
  return Json{{"issues", issues}, {"cut_off_bytes", file.size() % qm::kIssueRecordLength}};
}

std::vector<std::string> IssueNames(const std::string& file) {
  std::vector<std::string> names;
  for (size_t at = 0; at + qm::kIssueRecordLength <= file.size(); at += qm::kIssueRecordLength) {
    const std::string name(
        qm::TrimTrailing(qm::DecodeIssueRecord(file.substr(at, qm::kIssueRecordLength)).name));
    // An issue with a daily and a monthly record has its name twice in the file; the search keeps
    // the first and so the file order.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// The first rule broken is the one reported. It looks at the change alone, not at the file, so the
// caller has to say whether the issue is new.
std::string CheckIssueChange(const IssueChange& c, bool adding) {
  if (c.name.empty() || c.name.size() > qm::kRecordNameLength || !Printable(c.name, false))
    return "NAME is 1 to 8 characters without blanks";
  // The search runs over the eight letters as a std::string, without the terminating zero, so a
  // zero character is refused as a type.
  if (c.type && std::string(kTypes).find(*c.type) == std::string::npos)
    return std::string("--type is one of ") + kTypes;
  if (adding && !c.type) return "a new issue needs its --type (one of S X V O B T M W)";
  if (c.symbol && (c.symbol->size() > qm::kRecordSymbolLength || !Printable(*c.symbol, true)))
    return "--symbol is up to 10 characters";
  if (c.period != 'D' && c.period != 'W' && c.period != 'M') return "--period is D, W or M";
  return "";
}

std::string CheckPriceFileName(const std::string& file, const IssueChange& c) {
  const size_t at = Find(file, c.name, c.period);
  // No such record means there is nothing that could clash.
  if (at == std::string::npos) return "";
  const std::string key = qm::PriceFileKey(qm::DecodeIssueRecord(std::string_view(file).substr(at, qm::kIssueRecordLength)));
  size_t n = 0;
  for (size_t other = 0; other + qm::kIssueRecordLength <= file.size(); other += qm::kIssueRecordLength) {
    // Counted before the issue's own record is skipped, so the number in the message is the place
    // in the file, as PrintIssues shows it.
    ++n;
    // Skipped by offset, not by name: the record would otherwise clash with itself.
    if (other == at) continue;
    const qm::IssueRecord r = qm::DecodeIssueRecord(std::string_view(file).substr(other, qm::kIssueRecordLength));
    if (qm::PriceFileKey(r) != key) continue;
    return "the name " + c.name + " gives the price history file " + key + ", which issue " + std::to_string(n) +
           " (" + std::string(qm::TrimTrailing(r.name)) + ", type " + r.type + ", period " + PeriodOf(r) +
           ") has; choose another name";
  }
  return "";
}

std::string AddOrChangeIssue(const std::string& file, const IssueChange& c, bool& added) {
  const size_t at = Find(file, c.name, c.period);
  added = at == std::string::npos;
  qm::IssueRecord r;
  if (!added) r = qm::DecodeIssueRecord(std::string_view(file).substr(at, qm::kIssueRecordLength));
  r.name = c.name;
  // A found record keeps its own period byte: one with a blank there matches D and must not be
  // rewritten as D.
  if (added) r.period = c.period;
  if (c.type) r.type = *c.type;
  // A given symbol is taken even when empty, a new issue without one gets its name, and a changed
  // issue without one keeps what it had.
  if (c.symbol) r.symbol = *c.symbol;
  else if (added) r.symbol = c.name;
  if (c.news) r.raw[kNewsFlagOffset] = *c.news ? qm::kNewsWanted : ' ';
  const std::string bytes = qm::EncodeIssueRecord(r);
  if (added) {
    // A cut-off record at the end stays where it is, after the new one.
    const size_t whole = file.size() - file.size() % qm::kIssueRecordLength;
    // With no cut-off record whole equals the file size, and the last substr is empty.
    return file.substr(0, whole) + bytes + file.substr(whole);
  }
  std::string out = file;
  out.replace(at, qm::kIssueRecordLength, bytes);
  return out;
}

std::string RemoveIssue(const std::string& file, const std::string& name, char period,
                        bool& found) {
  const size_t at = Find(file, name, period);
  found = at != std::string::npos;
  if (!found) return file;
  std::string out = file;
  // Takes out one record, so a second one of the same name and period would stay, and a cut-off
  // end moves up unchanged.
  out.erase(at, qm::kIssueRecordLength);
  return out;
}

}  // namespace hub
