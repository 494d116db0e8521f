// Daily prices read from CSV files, one file per symbol, which the market
// lists beside its known issues (a known symbol's file replaces its
// synthetic prices): the host's way of serving real data, or data a test has
// made.
#ifndef QM_HOST_PRICE_FILES_H_
#define QM_HOST_PRICE_FILES_H_

#include <string>

#include "host/market/market.h"

namespace qmhost {

// Reads every SYMBOL.csv file in dir (header date,open,high,low,close,volume,
// open_interest; dates yyyy-mm-dd; volume and open interest may be empty)
// into market.files and sets market.from_files. Returns false with error
// naming the file and line on an unreadable folder or file, a malformed line
// or a date given twice.
[[nodiscard]] bool LoadPriceFiles(const std::string& dir, Market& market, std::string& error);

}  // namespace qmhost

#endif  // QM_HOST_PRICE_FILES_H_
