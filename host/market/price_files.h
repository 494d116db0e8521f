// Daily prices read from CSV files, one file per issue, which the market
// lists beside its known issues (a known symbol's file replaces its
// synthetic prices): the host's way of serving real data, or data a test has
// made. A folder holds, for each issue:
//   SYMBOL.csv, or SYMBOL.KIND.csv   its prices (KIND: stock, fund, bond,
//                                    option, treasury, future, index, average)
//   SYMBOL.splits.csv                its splits (date, ratio such as 2:1)
//   SYMBOL.dividends.csv             its dividends (date, amount)
// and perhaps index.csv, a table that names each file's symbol, kind and
// terms (a fund's sales charge, a bond's coupon and maturity, a contract's
// month and year, an option's stock, a name for the headlines). Every table
// is read by its column names (csv_table.h), in any order and letter case.
#ifndef QM_HOST_PRICE_FILES_H_
#define QM_HOST_PRICE_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"

namespace qmhost {

// What reading a folder found, to tell the user.
struct PriceFolderReport {
  size_t price_files = 0;             // issues served from the folder
  std::vector<std::string> read;      // per file: its issue, its days, which column gave what
  std::vector<std::string> warnings;  // days left out or missing, which a user should know of
};

// Reads every CSV file of dir into market.files and sets market.from_files.
// The kind of a file's issue: the KIND word of its name, or its index entry,
// or the class of the universe's issue of that symbol, or a futures contract
// for a contract symbol ("CLZ26"), else a stock. Returns false with error
// when any file cannot be served: one line per file, naming the file and
// the line and what is wrong (a missing column, a date it cannot read, a
// row out of order, a day given twice, a price that is none, a split on no
// day of its prices, two files of one symbol); market is then untouched.
[[nodiscard]] bool LoadPriceFiles(const std::string& dir, Market& market, PriceFolderReport& report,
                                  std::string& error);

// Reads the text of one price file as an issue of kind (without the terms
// and events that other files give). Rows may run oldest first or newest
// first, not both; days the exchange was closed are left out; a day after
// last_day (a contract's last trading day; 0: none) is an error. summary
// says which column gave what and warnings what was left out or is missing.
// Returns false with the line and what is wrong.
[[nodiscard]] bool ReadPriceText(std::string_view text, IssueClass kind, Day last_day, PriceFile& out,
                                 std::string& summary, std::vector<std::string>& warnings, int& line,
                                 std::string& what);

// The kind's name in the messages and in file names: "stock", "fund", ...
std::string_view KindWord(IssueClass kind);

}  // namespace qmhost

#endif  // QM_HOST_PRICE_FILES_H_
