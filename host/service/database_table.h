// The service's databases as one table. An entry says what a caller types to
// reach a database (its prefix), what it answers on entry, its prompt, its
// own dialogue state, how it reads a line, and how it answers while it is
// down; the table becomes the service's query handlers (service.h). Adding a
// database is adding an entry to the table of databases.cc, with the entry's
// routines in a file of their own (database_entries.h lists them).
#ifndef QM_HOST_DATABASE_TABLE_H_
#define QM_HOST_DATABASE_TABLE_H_

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"
#include "host/service/service.h"

namespace qmhost {

struct DatabaseSettings {
  Day today = 0;  // the service's date: quotes are the latest on or before it
  // Databases answered as down, by name ("//RQT"; see DatabaseEntry::name).
  std::vector<std::string> unavailable;
  // The first futures request for a range of dates (a TO that is a date, as
  // the history task asks) of the host's run is answered with a technical
  // difficulty; its pages then wait for a RETURN.
  bool technical_difficulty = false;
};

struct DatabaseEntry;

// What every line of every caller shares: the market, the settings, the
// table, and what has happened host-wide.
struct DatabaseHost {
  std::shared_ptr<const Market> market;
  DatabaseSettings settings;
  std::vector<DatabaseEntry> table;
  bool technical_difficulty_given = false;
};

// One line for one database: the host, the entry, the caller's session and
// the entry's own state in it.
struct DatabaseCall {
  DatabaseHost& host;
  const DatabaseEntry& entry;
  ServiceState& session;
  std::any& state;
};

enum class EntryForm : int8_t {
  kEntered = 1,  // a line starting with the prefix enters it; the lines after go to it
  kRequest = 2,  // each line starting with the prefix is one request, answered wherever
                 // the caller is, with that place's prompt
};

using EntryPage = std::string (*)(DatabaseCall& call);
using EntryPrompt = std::string (*)(const DatabaseCall& call);
using EntryLine = std::string (*)(DatabaseCall& call, std::string_view line);
using EntryState = std::any (*)();

struct DatabaseEntry {
  std::string_view name;    // "//RQT": how the options and the down notice name it
  std::string_view prefix;  // "//RQT", ";": compared without regard to case
  EntryForm form = EntryForm::kEntered;
  // Whether "." + symbol typed in it asks for headlines; when not, such a
  // line is one of its own (Tickvault reads it as an issue symbol).
  bool takes_headlines = true;
  EntryState new_state = nullptr;  // its dialogue state, made anew on entry; null: none
  EntryPage opening = nullptr;     // the page on entry (kEntered)
  EntryPrompt prompt = nullptr;    // the prompt that ends its pages (kEntered)
  EntryLine line = nullptr;        // the answer to a line in it (or a request)
  EntryLine unavailable = nullptr; // the answer, while it is down, to its prefix's line
};

// The entry's state in the call, which must be of type T (the entry's own).
template <typename T>
T& StateOf(const DatabaseCall& call) {
  return std::any_cast<T&>(call.state);
}

// Whether the settings name the entry as down.
bool IsUnavailable(const DatabaseSettings& settings, const DatabaseEntry& entry);

// The prompt of where the caller is: the prompt of the database entered, or
// the top level's.
std::string PromptHere(DatabaseHost& host, ServiceState& session);

// The same for a call.
std::string PromptHere(const DatabaseCall& call);

// The answer to a line in the database the caller is in, or nothing (false)
// when the caller is at the top or in no database of the table.
bool AnswerInCurrent(DatabaseHost& host, ServiceState& session, std::string_view line,
                     std::string& answer);

// The entry of the database the caller is in; null at the top.
const DatabaseEntry* CurrentEntry(const DatabaseHost& host, const ServiceState& session);

// Sends pages of a long answer: the first now, the others each after one
// RETURN, or all at once (each ended by its own mark; the service adds the
// last). No pages: the prompt of where the caller is.
std::string Deliver(DatabaseCall& call, std::vector<std::string> pages, bool all_at_once);

// A RETURN while pages wait brings the next into page and returns true; any
// other line drops them and returns false.
bool TakeMore(DatabaseCall& call, std::string_view line, std::string& page);

// The usual answer of a database that is down: a notice naming it, holding
// "try a" and no "ENTER" nor any prompt. (Entering a database that is down
// leaves the caller at the top.)
std::string NotAvailableNotice(DatabaseCall& call, std::string_view line);

// An entry entered by typing its name, with its opening page, its prompt and
// its lines, that answers NotAvailableNotice while it is down.
DatabaseEntry EnteredByName(std::string_view name, EntryPage opening, EntryPrompt prompt,
                            EntryLine line);

// Adds one query handler per entry of host's table to config.handlers.
void AddTableHandlers(std::shared_ptr<DatabaseHost> host, ServiceConfig& config);

}  // namespace qmhost

#endif  // QM_HOST_DATABASE_TABLE_H_
