// The Dow Jones averages "//QMA" as an entry of the database table.
#include <string>
#include <string_view>

#include "host/service/averages_page.h"
#include "host/service/database_entries.h"

namespace qmhost {

namespace {

std::string Opening(DatabaseCall&) { return AveragesEntryPage(); }

std::string Prompt(const DatabaseCall&) { return std::string(AveragesPrompt()); }

// Every line is read as an average and a date or page: a line of stock
// symbols or a futures request is refused as a symbol that is no average.
std::string Line(DatabaseCall& call, std::string_view q) {
  if (q.empty()) return PromptHere(call);
  return AveragesPage(*call.host.market, call.host.settings.today, q);
}

}  // namespace

DatabaseEntry AveragesDatabase() { return EnteredByName("//QMA", Opening, Prompt, Line); }

}  // namespace qmhost
