// The current quotes "//RQT" as an entry of the database table.
#include <string>
#include <string_view>

#include "host/service/database_entries.h"
#include "host/service/quote_pages.h"

namespace qmhost {

namespace {

std::string Opening(DatabaseCall&) { return QuotesEntryPage(); }

std::string Prompt(const DatabaseCall&) { return std::string(QuotesPrompt()); }

// Every line is read as symbols, as the current quotes know no other form:
// a request of another database meets the table's own refusals
// ("INVALID SYMBOL" for "1SP,Z26,HLSP" or "12/22/26").
std::string Line(DatabaseCall& call, std::string_view q) {
  if (q.empty()) return PromptHere(call);
  return QuoteTablePage(*call.host.market, call.host.settings.today, q);
}

}  // namespace

DatabaseEntry CurrentQuotesDatabase() { return EnteredByName("//RQT", Opening, Prompt, Line); }

}  // namespace qmhost
