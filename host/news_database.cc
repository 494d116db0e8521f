// The news "//QMNEWS" as an entry of the database table, and the headline
// request "." + symbol + " NN" that the other quote databases take too.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/database_entries.h"
#include "host/news.h"
#include "host/page_text.h"

namespace qmhost {

namespace {

constexpr std::string_view kNewsPrompt = "ENTER NEWS REQUEST";

std::string Opening(DatabaseCall&) {
  std::string opening;
  AddLine(opening, "");
  AddLine(opening, " QUENMARKE NEWS");
  AddLine(opening, " A SYMBOL AND A PAGE NUMBER (IBM 01) FOR A STOCK'S HEADLINES");
  AddLine(opening, "");
  opening += kNewsPrompt;
  return opening;
}

std::string Prompt(const DatabaseCall&) { return std::string(kNewsPrompt); }

std::string Line(DatabaseCall& call, std::string_view q) {
  return HeadlinesAnswer(call.host, call.session, q);
}

}  // namespace

std::string HeadlinesAnswer(DatabaseHost& host, ServiceState& s, std::string_view request) {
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
  if (symbol.empty()) return PromptHere(host, s);
  return HeadlinePage(*host.market, {IssueClass::kStock, symbol}, symbol, host.settings.today, page,
                      PromptHere(host, s));
}

DatabaseEntry NewsDatabase() {
  DatabaseEntry e;
  e.name = "//QMNEWS";
  e.prefix = "//QMNEWS";
  e.opening = Opening;
  e.prompt = Prompt;
  e.line = Line;
  e.unavailable = NotAvailableNotice;
  return e;
}

}  // namespace qmhost
