// The current quotes "//RQT" as an entry of the database table.
#include <string>
#include <string_view>

#include "host/database_entries.h"
#include "host/futures_page.h"
#include "host/quote_pages.h"

namespace qmhost {

namespace {

std::string Opening(DatabaseCall&) { return QuotesEntryPage(); }

std::string Prompt(const DatabaseCall&) { return std::string(QuotesPrompt()); }

// Its own form is a line of symbols; a futures request is taken too, since
// the quote task may ask one from here.
std::string Line(DatabaseCall& call, std::string_view q) {
  std::string page;
  if (TakeMore(call, q, page)) return page;
  if (q.empty()) return PromptHere(call);
  if (LooksLikeFuturesRequest(q)) return FuturesAnswer(call, q);
  return QuoteTablePage(*call.host.market, call.host.settings.today, q);
}

}  // namespace

DatabaseEntry CurrentQuotesDatabase() {
  DatabaseEntry e;
  e.name = "//RQT";
  e.prefix = "//RQT";
  e.opening = Opening;
  e.prompt = Prompt;
  e.line = Line;
  e.unavailable = NotAvailableNotice;
  return e;
}

}  // namespace qmhost
