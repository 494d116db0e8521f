// The futures "//FUTURES" as an entry of the database table, and the answer
// to a futures request from any database that takes one.
#include <string>
#include <string_view>
#include <vector>

#include "host/database_entries.h"
#include "host/futures_page.h"
#include "host/quote_pages.h"

namespace qmhost {

namespace {

std::string Opening(DatabaseCall&) { return FuturesEntryPage(); }

std::string Prompt(const DatabaseCall&) { return std::string(FuturesPrompt()); }

// Its own form is a futures request; a line of symbols is taken too, since
// the quote task may send one from here.
std::string Line(DatabaseCall& call, std::string_view q) {
  std::string page;
  if (TakeMore(call, q, page)) return page;
  if (q.empty()) return PromptHere(call);
  if (LooksLikeFuturesRequest(q)) return FuturesAnswer(call, q);
  return QuoteTablePage(*call.host.market, call.host.settings.today, q);
}

}  // namespace

std::string FuturesAnswer(DatabaseCall& call, std::string_view q) {
  std::vector<std::string> pages = FuturesPages(*call.host.market, call.host.settings.today, q);
  DatabaseHost& host = call.host;
  if (host.settings.technical_difficulty && !host.technical_difficulty_given && IsRangeRequest(q)) {
    // Once in the host's run: the answer waits behind the notice for a
    // RETURN, as when the service recovers and resumes the request.
    host.technical_difficulty_given = true;
    pages.insert(pages.begin(), TechnicalDifficultyPage());
  }
  return Deliver(call, std::move(pages), false);
}

DatabaseEntry FuturesDatabase() {
  DatabaseEntry e;
  e.name = "//FUTURES";
  e.prefix = "//FUTURES";
  e.opening = Opening;
  e.prompt = Prompt;
  e.line = Line;
  e.unavailable = NotAvailableNotice;
  return e;
}

}  // namespace qmhost
