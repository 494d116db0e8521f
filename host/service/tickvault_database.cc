// The Tickvault history "//TICKVAULT" as an entry of the database table: a
// dialogue of its own, whose step lives in the entry's state. Down, it fails
// to enter: the notice holds no "FOR DETAILS".
#include <string>
#include <string_view>
#include <vector>

#include "host/service/database_entries.h"
#include "host/service/tickvault.h"

namespace qmhost {

namespace {

std::any NewState() { return TickvaultSession{}; }

std::string Opening(DatabaseCall& call) { return TickvaultOpening(StateOf<TickvaultSession>(call)); }

std::string Prompt(const DatabaseCall& call) { return TickvaultPrompt(StateOf<TickvaultSession>(call)); }

std::string Line(DatabaseCall& call, std::string_view q) {
  std::string page;
  if (TakeMore(call, q, page)) return page;
  TickvaultSession& s = StateOf<TickvaultSession>(call);
  std::vector<std::string> pages = TickvaultAnswer(*call.host.market, call.host.settings.today, s, q);
  return Deliver(call, std::move(pages), s.scroll);
}

}  // namespace

DatabaseEntry TickvaultDatabase() {
  DatabaseEntry e = EnteredByName("//TICKVAULT", Opening, Prompt, Line);
  e.takes_headlines = false;
  e.new_state = NewState;
  return e;
}

}  // namespace qmhost
