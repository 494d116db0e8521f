// The CSV tables that downloaders, brokers and spreadsheets write, read by
// the names of their columns: a header line, then rows of comma-separated
// fields. The --data-dir files (price_files.h) are read through it: each
// kind of file says which roles its columns play and the names each role
// goes by, and the values are read in the forms those tables use (dates as
// yyyy-mm-dd or mm/dd/yyyy, prices with a "$" or thousands commas).
#ifndef QM_HOST_CSV_TABLE_H_
#define QM_HOST_CSV_TABLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/market/market_days.h"

namespace qmhost {

struct CsvRow {
  int line = 0;  // in the file, from 1
  std::vector<std::string> fields;
};

struct CsvTable {
  std::vector<std::string> header;  // the column names as written
  int header_line = 1;
  std::vector<CsvRow> rows;  // oldest line first; blank rows left out
};

// Reads text as a header line and its rows. Fields are separated by commas
// and may stand in double quotes (a quote inside written twice), which keep
// their commas; blanks around a field are dropped. A UTF-8 byte order mark,
// CR LF line ends, blank lines and rows whose fields are all empty are passed
// over; a row shorter than the header is filled with empty fields. Returns
// false with the line and what is wrong: no header, a quote not closed on its
// line, a row with more fields than the header.
[[nodiscard]] bool ReadCsvTable(std::string_view text, CsvTable& out, int& line, std::string& what);

// A role a column may play, and the names it goes by, as NameKey gives them.
struct ColumnRole {
  std::string_view role;  // as messages name it: "the close"
  std::vector<std::string_view> names;
  bool needed = false;
};

// The name as columns are matched: its letters in lower case and its digits,
// nothing else ("Adj Close" and "adj_close" are both "adjclose").
std::string NameKey(std::string_view name);

// The column of each role (-1 when the table has none) and the names of the
// columns no role takes. Returns false with what is wrong when a needed role
// has no column or two columns go by names of one role.
[[nodiscard]] bool MapColumns(const std::vector<std::string>& header, std::span<const ColumnRole> roles,
                              std::vector<int>& columns, std::vector<std::string>& unused,
                              std::string& what);

// How a date was written: what a file's summary names.
enum class DateForm : int8_t {
  kIso = 1,      // yyyy-mm-dd (also yyyy/mm/dd)
  kUs = 2,       // mm/dd/yyyy (also m/d/yyyy)
  kDigits = 3,   // yyyymmdd
};

// A date as the tables write it: yyyy-mm-dd, yyyy/mm/dd, yyyymmdd, or
// mm/dd/yyyy with one- or two-digit month and day. Returns false with why
// for any other text, naming a two-digit year or a day-first date when the
// text looks like one.
[[nodiscard]] bool ParseTableDate(std::string_view text, Day& out, DateForm& form, std::string& why);

// The words a file's summary uses for a form: "yyyy-mm-dd".
std::string_view DateFormText(DateForm form);

// An amount of 0 or more: a decimal number, perhaps after "$", perhaps with
// thousands commas ("$1,234.50"). False for an empty field, a word ("null",
// "N/A") or a negative number.
[[nodiscard]] bool ParseAmount(std::string_view text, double& out);

// A whole count (a volume, an open interest): digits, perhaps with
// thousands commas or a decimal part that is rounded; empty is 0. False for
// a word or a negative number.
[[nodiscard]] bool ParseCount(std::string_view text, int64_t& out);

}  // namespace qmhost

#endif  // QM_HOST_CSV_TABLE_H_
