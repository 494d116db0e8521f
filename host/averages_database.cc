// The Dow Jones averages "//QMA" as an entry of the database table.
#include <string>
#include <string_view>

#include "host/averages_page.h"
#include "host/database_entries.h"
#include "host/futures_page.h"
#include "host/quote_pages.h"

namespace qmhost {

namespace {

std::string Opening(DatabaseCall&) { return AveragesEntryPage(); }

std::string Prompt(const DatabaseCall&) { return std::string(AveragesPrompt()); }

// Its own form first: an average and a date or page. A futures request and a
// line of symbols are taken too, since the quote task may send them from here.
std::string Line(DatabaseCall& call, std::string_view q) {
  std::string page;
  if (TakeMore(call, q, page)) return page;
  if (q.empty()) return PromptHere(call);
  const Market& market = *call.host.market;
  const Day today = call.host.settings.today;
  if (LooksLikeAverageRequest(q)) return AveragesPage(market, today, q);
  if (LooksLikeFuturesRequest(q)) return FuturesAnswer(call, q);
  return QuoteTablePage(market, today, q);
}

}  // namespace

DatabaseEntry AveragesDatabase() {
  DatabaseEntry e;
  e.name = "//QMA";
  e.prefix = "//QMA";
  e.opening = Opening;
  e.prompt = Prompt;
  e.line = Line;
  e.unavailable = NotAvailableNotice;
  return e;
}

}  // namespace qmhost
