/*
 * Turns the table of databases into query handlers and carries each caller's line to the right
 * entry. The session holds the name of the database entered, one state slot per table position and
 * the pages still waiting; Answer, PromptHere and AnswerInCurrent bundle these into a DatabaseCall
 * for the entry's routines. Entering a database resets its dialogue, while a request entry answers
 * without moving the caller.
 */
#include "host/service/database_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "host/service/page_text.h"

namespace qmhost {

namespace {

// Works by address, so entry must be an element of host.table itself; a copy would give a
// meaningless index.
size_t IndexOf(const DatabaseHost& host, const DatabaseEntry& entry) {
  return static_cast<size_t>(&entry - host.table.data());
}

// The entry's state in the session, made when first needed.
std::any& StateSlot(const DatabaseHost& host, const DatabaseEntry& entry, ServiceState& s) {
  const size_t i = IndexOf(host, entry);
  // Sized for the whole table at once, so a reference to one slot stays good when another entry's
  // slot is first used.
  if (s.db.states.size() <= i) s.db.states.resize(host.table.size());
  std::any& slot = s.db.states[i];
  if (!slot.has_value() && entry.new_state) slot = entry.new_state();
  return slot;
}

void DropMore(ServiceState& s) {
  s.db.more.clear();
  s.db.next_more = 0;
}

std::string Answer(DatabaseHost& host, const DatabaseEntry& entry, ServiceState& s,
                   std::string_view q) {
  if (entry.form == EntryForm::kEntered && StartsWithNoCase(q, entry.prefix)) {
    // Pages left from an earlier answer must go, or the next RETURN could bring them up inside the
    // new database.
    DropMore(s);
    if (IsUnavailable(host.settings, entry)) {
      // A caller who was in another database is moved to the top level as well, not left where
      // they were.
      s.database.clear();
      DatabaseCall call{host, entry, s, StateSlot(host, entry, s)};
      return entry.unavailable(call, q);
    }
    // Set before the opening routine runs, so that PromptHere called from it finds this database.
    s.database = std::string(entry.prefix);
    std::any& slot = StateSlot(host, entry, s);
    // Replaces whatever state an earlier visit left, so typing the name again starts the dialogue
    // over.
    if (entry.new_state) slot = entry.new_state();
    DatabaseCall call{host, entry, s, slot};
    return entry.opening(call);
  }
  DatabaseCall call{host, entry, s, StateSlot(host, entry, s)};
  if (entry.form == EntryForm::kRequest && IsUnavailable(host.settings, entry))
    return entry.unavailable(call, q);
  return entry.line(call, q);
}

}  // namespace

bool IsUnavailable(const DatabaseSettings& settings, const DatabaseEntry& entry) {
  const auto& u = settings.unavailable;
  // An exact comparison with the name, not the prefix: case counts here, though it does not when a
  // caller types the prefix.
  return std::find(u.begin(), u.end(), entry.name) != u.end();
}

const DatabaseEntry* CurrentEntry(const DatabaseHost& host, const ServiceState& s) {
  if (s.database.empty()) return nullptr;
  for (const DatabaseEntry& e : host.table) {
    // Request entries are passed over, since a caller is never inside one. A stored name that
    // matches no entry counts as the top level.
    if (e.form == EntryForm::kEntered && e.prefix == s.database) return &e;
  }
  return nullptr;
}

std::string PromptHere(DatabaseHost& host, ServiceState& s) {
  const DatabaseEntry* e = CurrentEntry(host, s);
  if (!e) return std::string(TopLevelPrompt());
  DatabaseCall call{host, *e, s, StateSlot(host, *e, s)};
  return e->prompt(call);
}

std::string PromptHere(const DatabaseCall& call) { return PromptHere(call.host, call.session); }

// When it returns false, answer is left untouched.
bool AnswerInCurrent(DatabaseHost& host, ServiceState& s, std::string_view line,
                     std::string& answer) {
  const DatabaseEntry* e = CurrentEntry(host, s);
  if (!e) return false;
  DatabaseCall call{host, *e, s, StateSlot(host, *e, s)};
  answer = e->line(call, line);
  return true;
}

std::string Deliver(DatabaseCall& call, std::vector<std::string> pages, bool all_at_once) {
  ServiceState& s = call.session;
  DropMore(s);
  if (pages.empty()) return PromptHere(call);
  if (all_at_once) {
    std::string text;
    for (size_t i = 0; i < pages.size(); ++i) {
      // The mark goes only between pages: three pages get two marks here.
      if (i > 0) text.push_back(kEndOfPage);
      text += pages[i];
    }
    return text;
  }
  std::string first = std::move(pages[0]);
  // The first page has been moved out, so waiting pages start at the second; DropMore above has
  // already set next_more to 0.
  s.db.more.assign(std::make_move_iterator(pages.begin() + 1), std::make_move_iterator(pages.end()));
  return first;
}

bool TakeMore(DatabaseCall& call, std::string_view line, std::string& page) {
  ServiceState& s = call.session;
  if (s.db.next_more >= s.db.more.size()) return false;
  // Typing something else gives up the remaining pages, and false lets the caller of this routine
  // treat the line as an ordinary one.
  if (!line.empty()) {
    DropMore(s);
    return false;
  }
  page = std::move(s.db.more[s.db.next_more++]);
  // Once the last page is out the list is emptied, and the next RETURN is an ordinary empty line
  // again.
  if (s.db.next_more == s.db.more.size()) DropMore(s);
  return true;
}

std::string NotAvailableNotice(DatabaseCall& call, std::string_view) {
  std::string page;
  AddLine(page, "");
  AddLine(page, "Database " + std::string(call.entry.name) +
                    " is not available now; please try again later.");
  return page;
}

// The name is kept as a view, so its text must outlive the entry, as a literal does. No state
// maker is set; an entry with a dialogue must add its own.
DatabaseEntry EnteredByName(std::string_view name, EntryPage opening, EntryPrompt prompt,
                            EntryLine line) {
  DatabaseEntry e;
  e.name = name;
  e.prefix = name;
  e.opening = opening;
  e.prompt = prompt;
  e.line = line;
  e.unavailable = NotAvailableNotice;
  return e;
}

void AddTableHandlers(std::shared_ptr<DatabaseHost> host, ServiceConfig& config) {
  for (const DatabaseEntry& entry : host->table) {
    const size_t i = IndexOf(*host, entry);
    // Each handler shares ownership of the host and finds its entry by position, so the table must
    // not be reordered or shortened afterwards.
    config.handlers.push_back({std::string(entry.prefix), [host, i](ServiceState& s, std::string_view q) {
                                 return Answer(*host, host->table[i], s, q);
                               }});
  }
}

}  // namespace qmhost
