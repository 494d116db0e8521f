// The service's databases as query handlers: the date request ",DATE", the
// current quotes "//RQT", the futures "//FUTURES", the averages "//QMA", the
// historical Tickvault "//TICKVAULT", the news "//QMNEWS" with the headline
// request "." + symbol + " NN" (taken in every database but Tickvault), and
// the documents "..CP". They answer a person at a terminal as they answer
// the program. The current quotes, futures and averages read each other's
// request forms, since the quote task asks from whichever of them it entered
// last; Tickvault is a dialogue of its own. The pages come from pure functions of the market and today;
// here they are tied to the session's place in the databases.
#ifndef QM_HOST_DATABASES_H_
#define QM_HOST_DATABASES_H_

#include <memory>
#include <string>
#include <vector>

#include "host/market.h"
#include "host/service.h"

namespace qmhost {

struct DatabaseSettings {
  Day today = 0;  // the service's date: quotes are the latest on or before it
  // Databases ("//RQT", "//FUTURES", "//QMA", "//TICKVAULT", "//QMNEWS")
  // whose entry is answered as unavailable, without "ENTER" (nor Tickvault's
  // "FOR DETAILS").
  std::vector<std::string> unavailable;
};

// The names of every database, as entered.
const std::vector<std::string>& DatabaseNames();

// Adds the databases' handlers to config.handlers. The market is shared by
// every line the configuration serves.
void AddDatabases(std::shared_ptr<const Market> market, const DatabaseSettings& settings,
                  ServiceConfig& config);

// Makes the market (synthetic from seed, or from the files in data_dir when
// it is not empty) and adds the databases. Returns false with error when the
// files cannot be read.
[[nodiscard]] bool InstallDatabases(uint64_t seed, const std::string& data_dir,
                                    const DatabaseSettings& settings, ServiceConfig& config,
                                    std::string& error);

}  // namespace qmhost

#endif  // QM_HOST_DATABASES_H_
