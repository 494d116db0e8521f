// The host's service room (host/service/): what a caller meets once put
// through. The logon and the query loop (below), the line a caller types
// (typed_line.h) and the box every dialogue writes into (outbox.h), the
// table of databases (database_table.h, databases.h) and each database's
// page layouts and entry (quote_pages, averages_page, futures_page,
// tickvault, quote_history, news, documents), the text tools the pages are
// written with (page_text.h), and, for tests, the program's own page readers
// (page_readers.h, history_readers.h). It may use only the market
// (host/market/) below it.
//
// The Quenmarke service as a caller meets it once a network (or the direct
// line) has put the call through: the name prompt, the password mask, the
// opening notice and the query loop, ended by "DISC". Queries are answered
// from a table of handlers, so that databases can be added one by one; a
// query no handler takes is refused and the prompt comes back.
#ifndef QM_HOST_SERVICE_H_
#define QM_HOST_SERVICE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/service/database_session.h"
#include "host/service/outbox.h"
#include "host/service/typed_line.h"

namespace qmhost {

struct ServiceState;

// Answers one query line (blanks at either end removed). Returns the page to
// send, without the end-of-page mark, which the service adds; a database
// page ends with the database's own prompt, a page of the top level with
// TopLevelPrompt(). A handler that enters a database sets session.database to
// its prefix: the lines that then match no prefix go to it, except lines
// starting "//", which only name databases. A page may hold end-of-page
// marks of its own: it is then several pages sent one after the other.
using QueryAnswer = std::function<std::string(ServiceState& session, std::string_view query)>;

struct QueryHandler {
  std::string prefix;  // "//RQT", ",DATE", ...; compared without regard to case
  QueryAnswer answer;
};

// The prompt of where the caller is, which ends the refusal of a query no
// handler takes.
using PromptOfPlace = std::function<std::string(ServiceState& session)>;

struct ServiceConfig {
  std::string name = "QUENMARKE";              // answered at the name prompt
  std::vector<std::string> passwords = {"DEMO123456"};
  std::vector<QueryHandler> handlers;          // none: every query is refused
  PromptOfPlace prompt_here;                   // empty: TopLevelPrompt() everywhere
  // For tests of callers: after this many queries (lines typed at the query
  // prompt, DISC aside) the next one clears the call instead of being
  // answered, or the service falls silent for good (no echo, no answer).
  // Negative: never.
  int32_t drop_after = -1;
  int32_t mute_after = -1;
};

enum class ServiceStep : int8_t { kName, kPassword, kQuery, kEnded };

struct ServiceState {
  ServiceStep step = ServiceStep::kName;
  TypedLine line;
  bool prompted = false;   // the name prompt has been shown
  int name_failures = 0;
  int password_failures = 0;
  std::string database;    // prefix of the database entered; empty at the top
  DatabaseSession db;      // the place within that database
  int32_t queries = 0;     // query lines taken so far (DISC aside)
  bool muted = false;      // fallen silent after mute_after queries
};

// Tries allowed for the service name and for the password before the
// service clears the call.
inline constexpr int kServiceTries = 3;

// Longest line the service takes; characters past it are dropped and the
// line is refused.
inline constexpr size_t kServiceLineLimit = 128;

// The service's name prompt; it holds the "???" the logon dialogues wait for.
inline constexpr std::string_view kNamePrompt = "WHAT SERVICE PLEASE????\r\n";

// The password mask: twelve "@" and a CR, over which the password is typed.
inline constexpr std::string_view kPasswordMask = "@@@@@@@@@@@@\r";

// The last line of a top-level page: the query prompt.
std::string_view TopLevelPrompt();

// Shows the name prompt unless it has been shown. A network calls this when
// it puts the call through; the direct line when the call is set up.
void ServiceStart(ServiceState& s, Outbox& out);

// Takes one 7-bit character from the caller. Sets out.call_ended when the
// service clears the call (after "DISC", or after kServiceTries refusals).
void ServiceReceive(ServiceState& s, const ServiceConfig& config, char c, Outbox& out);

}  // namespace qmhost

#endif  // QM_HOST_SERVICE_H_
