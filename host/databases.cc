#include "host/databases.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "host/averages_page.h"
#include "host/documents.h"
#include "host/futures_page.h"
#include "host/news.h"
#include "host/page_text.h"
#include "host/price_files.h"
#include "host/quote_pages.h"
#include "host/tickvault.h"

namespace qmhost {

namespace {

const std::string kQuotes = "//RQT";
const std::string kFutures = "//FUTURES";
const std::string kAverages = "//QMA";
const std::string kTickvault = "//TICKVAULT";
const std::string kNews = "//QMNEWS";
constexpr std::string_view kNewsPrompt = "ENTER NEWS REQUEST";

struct Shared {
  std::shared_ptr<const Market> market;
  DatabaseSettings settings;
};
using SharedPtr = std::shared_ptr<const Shared>;

bool Starts(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The prompt the session's current place ends its pages with.
std::string PromptIn(const ServiceState& s) {
  if (s.database == kQuotes) return std::string(QuotesPrompt());
  if (s.database == kFutures) return std::string(FuturesPrompt());
  if (s.database == kAverages) return std::string(AveragesPrompt());
  if (s.database == kTickvault) return TickvaultPrompt(s.db);
  if (s.database == kNews) return std::string(kNewsPrompt);
  return std::string(TopLevelPrompt());
}

// The first page now; the others wait for one RETURN each, or all go at once
// (each ended by its own mark: the service adds the last).
std::string Deliver(ServiceState& s, std::vector<std::string> pages, bool all_at_once) {
  s.db.more.clear();
  s.db.next_more = 0;
  if (pages.empty()) return PromptIn(s);
  if (all_at_once) {
    std::string text;
    for (size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) text.push_back(kEndOfPage);
      text += pages[i];
    }
    return text;
  }
  std::string first = std::move(pages[0]);
  s.db.more.assign(std::make_move_iterator(pages.begin() + 1), std::make_move_iterator(pages.end()));
  return first;
}

// A RETURN while pages wait brings the next; any other line drops them.
bool TakeMore(ServiceState& s, std::string_view line, std::string& page) {
  if (s.db.next_more >= s.db.more.size()) return false;
  if (!line.empty()) {
    s.db.more.clear();
    s.db.next_more = 0;
    return false;
  }
  page = std::move(s.db.more[s.db.next_more++]);
  if (s.db.next_more == s.db.more.size()) {
    s.db.more.clear();
    s.db.next_more = 0;
  }
  return true;
}

bool IsUnavailable(const Shared& shared, const std::string& name) {
  const auto& u = shared.settings.unavailable;
  return std::find(u.begin(), u.end(), name) != u.end();
}

// Entering a database: its opening page, or when it is down a notice
// without any "ENTER", and the caller stays at the top.
std::string Enter(ServiceState& s, const Shared& shared, const std::string& name,
                  const std::string& opening) {
  s.db.more.clear();
  s.db.next_more = 0;
  if (IsUnavailable(shared, name)) {
    s.database.clear();
    std::string page;
    AddLine(page, "");
    AddLine(page, "Database " + name + " is not available now; please try again later.");
    return page;
  }
  s.database = name;
  return opening;
}

std::string Headlines(ServiceState& s, const Shared& shared, std::string_view request) {
  // ".IBM 01": the symbol, then the page number (the first when missing).
  while (!request.empty() && (request.front() == '.' || request.front() == ' '))
    request.remove_prefix(1);
  const size_t blank = request.find(' ');
  const std::string symbol = Upper(request.substr(0, blank));
  int page = 1;
  if (blank != std::string_view::npos) {
    const std::string number(request.substr(blank + 1));
    page = std::max(1, std::atoi(number.c_str()));
  }
  if (symbol.empty()) return PromptIn(s);
  return HeadlinePage(*shared.market, {IssueClass::kStock, symbol}, symbol, shared.settings.today,
                      page, PromptIn(s));
}

std::string TickvaultLine(ServiceState& s, const Shared& shared, std::string_view line) {
  std::string page;
  if (TakeMore(s, line, page)) return page;
  std::vector<std::string> pages =
      TickvaultAnswer(*shared.market, shared.settings.today, s.db, line);
  return Deliver(s, std::move(pages), s.db.scroll);
}

bool IsFuturesRequest(std::string_view q) {
  return q.size() > 2 && (q[0] == '1' || q[0] == '2' || q[0] == '4') &&
         std::isalpha(static_cast<unsigned char>(q[1])) && q.find(',') != std::string_view::npos;
}

// An average and a date or page ("IND 12/22/26", "IND P2"), or an average
// alone.
bool IsAverageRequest(std::string_view q) {
  const std::string line = Upper(q);
  const size_t blank = line.find(' ');
  const std::string first = line.substr(0, blank);
  if (first == "IND" || first == "TRN" || first == "UTL" || first == "65") return true;
  if (blank == std::string::npos) return false;
  std::string second = line.substr(blank + 1);
  while (!second.empty() && second.front() == ' ') second.erase(0, 1);
  Day day = 0;
  return ParseSlashDate(second, day) || (second.size() > 1 && second[0] == 'P' &&
                                         std::isdigit(static_cast<unsigned char>(second[1])));
}

// The current quotes, the futures and the averages read each other's
// requests: the quote task enters the current quotes once and the futures
// before their first request, and then asks from whichever of the three it
// entered last. A line is answered by its form, the database's own first.
std::string QuoteDatabaseLine(ServiceState& s, const Shared& shared, std::string_view q) {
  std::string page;
  if (TakeMore(s, q, page)) return page;
  if (q.empty()) return PromptIn(s);
  const Market& market = *shared.market;
  const Day today = shared.settings.today;
  if (s.database == kAverages && IsAverageRequest(q)) return AveragesPage(market, today, q);
  if (IsFuturesRequest(q)) return Deliver(s, FuturesPages(market, today, q), false);
  return QuoteTablePage(market, today, q);
}

QueryHandler QuotesHandler(SharedPtr shared) {
  return {kQuotes, [shared](ServiceState& s, std::string_view q) {
            if (Starts(q, kQuotes)) return Enter(s, *shared, kQuotes, QuotesEntryPage());
            return QuoteDatabaseLine(s, *shared, q);
          }};
}

QueryHandler FuturesHandler(SharedPtr shared) {
  return {kFutures, [shared](ServiceState& s, std::string_view q) {
            if (Starts(q, kFutures)) return Enter(s, *shared, kFutures, FuturesEntryPage());
            return QuoteDatabaseLine(s, *shared, q);
          }};
}

QueryHandler AveragesHandler(SharedPtr shared) {
  return {kAverages, [shared](ServiceState& s, std::string_view q) {
            if (Starts(q, kAverages)) return Enter(s, *shared, kAverages, AveragesEntryPage());
            return QuoteDatabaseLine(s, *shared, q);
          }};
}

QueryHandler TickvaultHandler(SharedPtr shared) {
  return {kTickvault, [shared](ServiceState& s, std::string_view q) {
            if (Starts(q, kTickvault)) {
              s.db = DatabaseSession{};
              return Enter(s, *shared, kTickvault, TickvaultOpening(s.db));
            }
            return TickvaultLine(s, *shared, q);
          }};
}

QueryHandler NewsHandler(SharedPtr shared) {
  return {kNews, [shared](ServiceState& s, std::string_view q) {
            if (Starts(q, kNews)) {
              std::string opening;
              AddLine(opening, "");
              AddLine(opening, " QUENMARKE NEWS");
              AddLine(opening, " A SYMBOL AND A PAGE NUMBER (IBM 01) FOR A STOCK'S HEADLINES");
              AddLine(opening, "");
              opening += kNewsPrompt;
              return Enter(s, *shared, kNews, opening);
            }
            return Headlines(s, *shared, q);
          }};
}

}  // namespace

const std::vector<std::string>& DatabaseNames() {
  static const std::vector<std::string> names = {kQuotes, kFutures, kAverages, kTickvault, kNews};
  return names;
}

void AddDatabases(std::shared_ptr<const Market> market, const DatabaseSettings& settings,
                  ServiceConfig& config) {
  auto shared = std::make_shared<const Shared>(Shared{std::move(market), settings});
  config.handlers.push_back(QuotesHandler(shared));
  config.handlers.push_back(FuturesHandler(shared));
  config.handlers.push_back(AveragesHandler(shared));
  config.handlers.push_back(TickvaultHandler(shared));
  config.handlers.push_back(NewsHandler(shared));
  config.handlers.push_back({",DATE", [shared](ServiceState& s, std::string_view) {
                               return DatePage(shared->settings.today, PromptIn(s));
                             }});
  config.handlers.push_back({"..CP", [shared](ServiceState& s, std::string_view q) {
                               return DocumentText(*shared->market, shared->settings.today,
                                                   q.substr(4), PromptIn(s));
                             }});
  // Headlines are asked from whichever quote database the caller is in;
  // Tickvault, a system of its own, reads such a line as an issue symbol.
  config.handlers.push_back({".", [shared](ServiceState& s, std::string_view q) {
                               if (s.database == kTickvault) return TickvaultLine(s, *shared, q);
                               return Headlines(s, *shared, q);
                             }});
}

bool InstallDatabases(uint64_t seed, const std::string& data_dir, const DatabaseSettings& settings,
                      ServiceConfig& config, std::string& error) {
  auto market = std::make_shared<Market>();
  market->seed = seed;
  // Fails before config is touched, so a folder that cannot be read leaves no handlers behind. An
  // empty data_dir skips the loading altogether.
  if (!data_dir.empty() && !LoadPriceFiles(data_dir, *market, error)) return false;
  AddDatabases(std::move(market), settings, config);
  return true;
}

}  // namespace qmhost
