// The service's databases and its top-level requests as query handlers: the
// table of databases (database_table.h; each entry's routines in its own
// file, database_entries.h) with the current quotes "//RQT", the futures
// "//FUTURES", the averages "//QMA", the historical Tickvault "//TICKVAULT",
// the news "//QMNEWS" and the quote history (its requests start ";" and are
// taken wherever the caller is), plus the date request ",DATE", the documents
// "..CP" and the headline request "." + symbol + " NN" (taken in every
// database whose entry takes headlines, and at the top). They answer a person
// at a terminal as they answer the program. The pages come from pure
// functions of the market and today; here they are tied to the session.
#ifndef QM_HOST_DATABASES_H_
#define QM_HOST_DATABASES_H_

#include <memory>
#include <string>
#include <vector>

#include "host/service/database_table.h"
#include "host/market/market.h"
#include "host/market/price_files.h"
#include "host/service/service.h"

namespace qmhost {

// The table of databases, in the order the service lists them.
const std::vector<DatabaseEntry>& DatabaseTable();

// The names of the databases that are entered ("//RQT", ...), in the table's
// order: what --no-enter takes.
const std::vector<std::string>& DatabaseNames();

// The names of every database of the table: what --unavailable takes.
const std::vector<std::string>& AllDatabaseNames();

// Adds the handlers of host's table and of the top-level requests to
// config.handlers; host is shared by every line the configuration serves.
void AddDatabaseHost(std::shared_ptr<DatabaseHost> host, ServiceConfig& config);

// AddDatabaseHost with the table of DatabaseTable() over market.
void AddDatabases(std::shared_ptr<const Market> market, const DatabaseSettings& settings,
                  ServiceConfig& config);

// Makes the market (synthetic from seed, with the files in data_dir when it
// is not empty) and adds the databases. Returns false with error (a line per
// file that cannot be served) when the files cannot be read; report, when
// given, gets what the files gave.
[[nodiscard]] bool InstallDatabases(uint64_t seed, const std::string& data_dir,
                                    const DatabaseSettings& settings, ServiceConfig& config,
                                    std::string& error, PriceFolderReport* report = nullptr);

}  // namespace qmhost

#endif  // QM_HOST_DATABASES_H_
