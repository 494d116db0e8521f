/*
 * Ties the databases to a session by filling a ServiceConfig with query handlers. InstallDatabases
 * makes the market and passes it to AddDatabases, which joins it with the settings and the table
 * in one DatabaseHost; AddDatabaseHost then registers the handlers. The lambdas hold that host by
 * shared_ptr, so it lives as long as they do, and they end their answers with the prompt of the
 * caller's place.
 */
#include "host/service/databases.h"

#include <utility>

#include "host/service/database_entries.h"
#include "host/service/documents.h"
#include "host/market/price_files.h"
#include "host/service/quote_pages.h"

namespace qmhost {

namespace {

std::vector<std::string> NamesOf(bool entered_only) {
  std::vector<std::string> names;
  for (const DatabaseEntry& e : DatabaseTable()) {
    if (!entered_only || e.form == EntryForm::kEntered) names.emplace_back(e.name);
  }
  return names;
}

}  // namespace

const std::vector<DatabaseEntry>& DatabaseTable() {
  static const std::vector<DatabaseEntry> table = {
      CurrentQuotesDatabase(), FuturesDatabase(), AveragesDatabase(), TickvaultDatabase(),
      NewsDatabase(),          QuoteHistoryDatabase(),
  };
  return table;
}

const std::vector<std::string>& DatabaseNames() {
  static const std::vector<std::string> names = NamesOf(true);
  return names;
}

const std::vector<std::string>& AllDatabaseNames() {
  static const std::vector<std::string> names = NamesOf(false);
  return names;
}

void AddDatabases(std::shared_ptr<const Market> market, const DatabaseSettings& settings,
                  ServiceConfig& config) {
  auto host = std::make_shared<DatabaseHost>();
  host->market = std::move(market);
  host->settings = settings;
  // This is a copy, so a host's table can be extended without changing the one DatabaseTable
  // keeps.
  host->table = DatabaseTable();
  AddDatabaseHost(std::move(host), config);
}

void AddDatabaseHost(std::shared_ptr<DatabaseHost> host, ServiceConfig& config) {
  AddTableHandlers(host, config);
  config.prompt_here = [host](ServiceState& s) { return PromptHere(*host, s); };
  config.handlers.push_back({",DATE", [host](ServiceState& s, std::string_view) {
                               return DatePage(host->settings.today, PromptHere(*host, s));
                             }});
  // The four characters cut off are the prefix itself: "..CP IBM" leaves " IBM", whose space
  // DocumentPages trims, and a bare "..CP" leaves nothing, which asks for the guide.
  config.handlers.push_back({"..CP", [host](ServiceState& s, std::string_view q) {
                               return DocumentText(*host->market, host->settings.today, q.substr(4),
                                                   PromptHere(*host, s));
                             }});
  // Headlines are asked from whichever quote database the caller is in;
  // Tickvault, a system of its own, reads such a line as an issue symbol.
  config.handlers.push_back({".", [host](ServiceState& s, std::string_view q) {
                               // At the top there is no current entry, so the line goes straight
                               // to the headlines. It also goes there when an entry that takes no
                               // headlines declines the line.
                               const DatabaseEntry* here = CurrentEntry(*host, s);
                               std::string answer;
                               if (here && !here->takes_headlines && AnswerInCurrent(*host, s, q, answer))
                                 return answer;
                               return HeadlinesAnswer(*host, s, q);
                             }});
}

bool InstallDatabases(uint64_t seed, const std::string& data_dir, const DatabaseSettings& settings,
                      ServiceConfig& config, std::string& error, PriceFolderReport* report) {
  auto market = std::make_shared<Market>();
  market->seed = seed;
  PriceFolderReport unused;
  // An empty data_dir skips the files. A failed load returns before config is touched, so no
  // handlers are added over a half-read market.
  if (!data_dir.empty() && !LoadPriceFiles(data_dir, *market, report ? *report : unused, error)) return false;
  AddDatabases(std::move(market), settings, config);
  return true;
}

}  // namespace qmhost
