// The news "//QMNEWS" as an entry of the database table, and the headline
// request "." + symbol + " NN" that the other quote databases take too. Both
// read only that form: a symbol and at most a page number of one or two
// digits; any other line is refused with the prompt of where the caller is.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/service/database_entries.h"
#include "host/service/news.h"
#include "host/service/page_text.h"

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

// One or two digits, as "01".
bool IsPageNumber(const std::string& word) {
  return !word.empty() && word.size() <= 2 &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Refusal(std::string_view text, std::string_view prompt) {
  std::string page;
  AddLine(page, text);
  AddLine(page, "");
  page.append(prompt);
  return page;
}

std::string Line(DatabaseCall& call, std::string_view q) {
  return HeadlinesAnswer(call.host, call.session, q);
}

}  // namespace

std::string HeadlinesAnswer(DatabaseHost& host, ServiceState& s, std::string_view request) {
  // ".IBM 01": the symbol, then the page number (the first when missing).
  if (!request.empty() && request.front() == '.') request.remove_prefix(1);
  std::vector<std::string> words;
  for (size_t i = 0; i < request.size();) {
    while (i < request.size() && request[i] == ' ') ++i;
    const size_t start = i;
    while (i < request.size() && request[i] != ' ') ++i;
    if (i > start) words.push_back(Upper(request.substr(start, i - start)));
  }
  const std::string prompt = PromptHere(host, s);
  if (words.empty()) return prompt;
  int page = 1;
  bool known_form = words.size() <= 2;
  if (known_form && words.size() == 2) {
    known_form = IsPageNumber(words[1]);
    page = std::atoi(words[1].c_str());
  }
  if (!known_form || page < 1)
    return Refusal("INVALID NEWS REQUEST - A SYMBOL AND A PAGE NUMBER, AS IBM 01", prompt);
  const std::string& symbol = words[0];
  const Issue issue{IssueClass::kStock, symbol};
  switch (Lookup(*host.market, issue)) {
    case Listing::kMalformed:
      return Refusal(symbol + ": INVALID SYMBOL", prompt);
    case Listing::kUnknown:
      return Refusal(symbol + ": SYMBOL NOT FOUND", prompt);
    case Listing::kListed:
      break;
  }
  return HeadlinePage(*host.market, issue, symbol, host.settings.today, page, prompt);
}

DatabaseEntry NewsDatabase() { return EnteredByName("//QMNEWS", Opening, Prompt, Line); }

}  // namespace qmhost
