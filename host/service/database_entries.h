// The table entries of the service's databases, one routine each, each in a
// file of its own (quotes_database.cc, futures_database.cc, ...), and the
// answers that several databases give alike. databases.cc puts the entries in
// the table in the order the service lists them.
#ifndef QM_HOST_DATABASE_ENTRIES_H_
#define QM_HOST_DATABASE_ENTRIES_H_

#include <string>
#include <string_view>

#include "host/service/database_table.h"

namespace qmhost {

// "//RQT": the current quotes.
DatabaseEntry CurrentQuotesDatabase();

// "//FUTURES": futures records, the latest day and ranges of days.
DatabaseEntry FuturesDatabase();

// "//QMA": the Dow Jones averages by day and by page.
DatabaseEntry AveragesDatabase();

// "//TICKVAULT": price history through a menu dialogue.
DatabaseEntry TickvaultDatabase();

// "//QMNEWS": headline pages.
DatabaseEntry NewsDatabase();

// The quote history ("//PV" to the options): requests ";" + symbol + ...,
// taken wherever the caller is.
DatabaseEntry QuoteHistoryDatabase();

// The answer to "." + symbol + " NN" (or, in the news database, symbol +
// " NN"): page NN of the stock's headlines, ending with the prompt of where
// the caller is.
std::string HeadlinesAnswer(DatabaseHost& host, ServiceState& session, std::string_view line);

}  // namespace qmhost

#endif  // QM_HOST_DATABASE_ENTRIES_H_
