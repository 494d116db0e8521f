// The quote-history database as an entry of the database table. It is not
// entered: every line starting ";" is one of its requests, answered with the
// prompt of wherever the caller is; down, it answers "TRY AGAIN" the same way.
#include <string>
#include <string_view>

#include "host/service/database_entries.h"
#include "host/service/quote_history.h"

namespace qmhost {

namespace {

std::string Line(DatabaseCall& call, std::string_view q) {
  return QuoteHistoryPage(*call.host.market, call.host.settings.today, q, PromptHere(call));
}

std::string Down(DatabaseCall& call, std::string_view) { return QuoteHistoryDownPage(PromptHere(call)); }

}  // namespace

DatabaseEntry QuoteHistoryDatabase() {
  DatabaseEntry e;
  e.name = "//PV";
  e.prefix = ";";
  e.form = EntryForm::kRequest;
  e.line = Line;
  e.unavailable = Down;
  return e;
}

}  // namespace qmhost
