// The futures "//FUTURES" as an entry of the database table.
#include <string>
#include <string_view>
#include <vector>

#include "host/service/database_entries.h"
#include "host/service/futures_page.h"

namespace qmhost {

namespace {

std::string Opening(DatabaseCall&) { return FuturesEntryPage(); }

std::string Prompt(const DatabaseCall&) { return std::string(FuturesPrompt()); }

// The pages of one request, the first now and the others one per RETURN.
std::string Answer(DatabaseCall& call, std::string_view q) {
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

// Every line but the RETURN for a waiting page is read as a futures
// request: a line of symbols or an average's request is "INVALID REQUEST".
std::string Line(DatabaseCall& call, std::string_view q) {
  std::string page;
  if (TakeMore(call, q, page)) return page;
  if (q.empty()) return PromptHere(call);
  return Answer(call, q);
}

}  // namespace

DatabaseEntry FuturesDatabase() { return EnteredByName("//FUTURES", Opening, Prompt, Line); }

}  // namespace qmhost
