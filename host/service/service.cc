/*
 * Takes a caller through logon and the query loop one character at a time. ServiceReceive passes
 * each character to TypeInto, and when that reports a finished line, the function for the current
 * step consumes it and may move s.step on. Steps run from name to password to query to ended and
 * never back. Replies and notes gather in the Outbox, which also carries the signal that the call
 * is over.
 */
#include "host/service/service.h"

#include "host/service/page_text.h"

namespace qmhost {

namespace {

constexpr std::string_view kQueryPrompt = "ENTER QUERY";
constexpr std::string_view kPasswordPrompt = "ENTER PASSWORD\r\n";
constexpr std::string_view kOpeningNotice =
    "\r\n"
    " Quenmarke Information Service\r\n"
    " Copyright (C) 1987 Quenmarke Information Services, Inc.\r\n"
    "\r\n";

// Pages of the query step, the opening notice included, leave through here to get their closing
// mark; logon prompts and farewells use Put alone and carry none.
void SendPage(std::string_view page, Outbox& out) {
  Put(out, page);
  out.bytes.push_back(kEndOfPage);
}

// Both settings are needed: kEnded makes ServiceReceive ignore further characters, while
// call_ended tells whoever holds the outbox.
void EndSession(ServiceState& s, std::string_view farewell, Outbox& out) {
  Put(out, farewell);
  s.step = ServiceStep::kEnded;
  out.call_ended = true;
}

void TakeName(ServiceState& s, const ServiceConfig& config, Outbox& out) {
  const std::string name = Normalized(s.line.text);
  // Read before ClearLine, which readies the line for the next one typed.
  const bool overflow = s.line.overflow;
  ClearLine(s.line);
  // A blank line costs no try, but an overflowed one does, even if the part kept is blank.
  if (name.empty() && !overflow) {
    Put(out, kNamePrompt);
    return;
  }
  if (!overflow && name == Normalized(config.name)) {
    Note(out, "service: name accepted, password mask sent");
    s.step = ServiceStep::kPassword;
    Put(out, kPasswordPrompt);
    Put(out, kPasswordMask);
    return;
  }
  ++s.name_failures;
  Note(out, "service: unknown service name (" + std::to_string(s.name_failures) + " of " +
                std::to_string(kServiceTries) + ")");
  // With three tries, failures 1 and 2 bring the prompt back and the third ends the call.
  if (s.name_failures >= kServiceTries) {
    EndSession(s, "SERVICE NOT AVAILABLE\r\n", out);
    return;
  }
  Put(out, kNamePrompt);
}

// Unlike the name, the password is compared as typed, so case and blanks count, and an empty line
// is not excused from the count of failures.
void TakePassword(ServiceState& s, const ServiceConfig& config, Outbox& out) {
  bool known = false;
  if (!s.line.overflow) {
    for (const std::string& p : config.passwords) known = known || p == s.line.text;
  }
  // The typed text goes at once: nothing keeps a password longer than the
  // comparison needs.
  ClearLine(s.line);
  if (known) {
    Note(out, "service: password accepted, query prompt sent");
    s.step = ServiceStep::kQuery;
    std::string page(kOpeningNotice);
    page += TopLevelPrompt();
    SendPage(page, out);
    return;
  }
  ++s.password_failures;
  Note(out, "service: password refused (" + std::to_string(s.password_failures) + " of " +
                std::to_string(kServiceTries) + ")");
  // Counted apart from the name failures, so two wrong names still leave three password tries.
  if (s.password_failures >= kServiceTries) {
    EndSession(s, "INVALID PASSWORD\r\nDISCONNECTED\r\n", out);
    return;
  }
  Put(out, "INVALID PASSWORD\r\n");
  Put(out, kPasswordPrompt);
  Put(out, kPasswordMask);
}

// The pointer returned points into config.handlers and holds only while that vector is unchanged.
// Null means that the query is refused or, if empty, answered with the prompt.
const QueryHandler* FindHandler(const ServiceConfig& config, std::string_view query,
                                const std::string& database) {
  const QueryHandler* best = nullptr;
  for (const QueryHandler& h : config.handlers) {
    // The longest prefix wins whatever the table order: "//RQT" (5) beats "//R" (3) for the line
    // "//rqt". Between equal lengths the earlier entry stays.
    if (StartsWithNoCase(query, h.prefix) && (!best || h.prefix.size() > best->prefix.size()))
      best = &h;
  }
  // A line naming a database never goes to the one the caller is in.
  if (best || database.empty() || StartsWithNoCase(query, "//")) return best;
  for (const QueryHandler& h : config.handlers) {
    // This match is exact, so a handler must store its prefix in s.database spelled as in the
    // table.
    if (h.prefix == database) return &h;
  }
  return nullptr;
}

void TakeQuery(ServiceState& s, const ServiceConfig& config, Outbox& out) {
  // A copy, because query is a view into it and must outlive the cleared line.
  const std::string typed = s.line.text;
  const bool overflow = s.line.overflow;
  ClearLine(s.line);
  const std::string_view query = Trimmed(typed);
  // Tested ahead of the drop check and the count, so DISC gets its farewell even when the next
  // query would be dropped.
  if (!overflow && Normalized(typed) == "DISC") {
    Note(out, "service: DISC, clearing the call");
    EndSession(s, "DISCONNECTED\r\n", out);
    return;
  }
  // With drop_after 2, two queries are answered and the third ends the call without any text.
  if (config.drop_after >= 0 && s.queries >= config.drop_after) {
    Note(out, "service: clearing the call instead of answering (--drop-after)");
    s.step = ServiceStep::kEnded;
    out.call_ended = true;
    return;
  }
  ++s.queries;
  // Pages waiting for a RETURN wait for nothing else: any other line drops
  // them, whoever answers it, so that the prompt it ends with is true.
  if (!query.empty() || overflow) {
    s.db.more.clear();
    s.db.next_more = 0;
  }
  const QueryHandler* h = overflow ? nullptr : FindHandler(config, query, s.database);
  if (h) {
    Note(out, "service: query for " + h->prefix);
    SendPage(h->answer(s, query), out);
    return;
  }
  if (query.empty() && !overflow) {
    SendPage(TopLevelPrompt(), out);
    return;
  }
  Note(out, "service: invalid query");
  // The caller stays where it was (a line naming no database, typed in one,
  // leaves it there), so the prompt is that place's.
  std::string page = "INVALID QUERY\r\n\r\n";
  page += config.prompt_here ? config.prompt_here(s) : std::string(TopLevelPrompt());
  SendPage(page, out);
}

}  // namespace

std::string_view TopLevelPrompt() { return kQueryPrompt; }

// Calling this again, or after the logon has moved on, does nothing.
void ServiceStart(ServiceState& s, Outbox& out) {
  if (s.prompted || s.step != ServiceStep::kName) return;
  s.prompted = true;
  Note(out, "service: name prompt sent");
  Put(out, kNamePrompt);
}

void ServiceReceive(ServiceState& s, const ServiceConfig& config, char c, Outbox& out) {
  switch (s.step) {
    case ServiceStep::kName:
      if (TypeInto(s.line, c, kServiceLineLimit, Echo::kOn, out)) {
        // A name typed before ServiceStart counts as prompted, so a later start cannot put the
        // prompt in the middle of the dialogue.
        s.prompted = true;
        TakeName(s, config, out);
      }
      return;
    case ServiceStep::kPassword:
      if (TypeInto(s.line, c, kServiceLineLimit, Echo::kOff, out)) TakePassword(s, config, out);
      return;
    case ServiceStep::kQuery:
      // Checked before TypeInto, so nothing is echoed and not even DISC is heard. The count can no
      // longer change, which makes the silence last.
      if (config.mute_after >= 0 && s.queries >= config.mute_after) {
        if (!s.muted) Note(out, "service: no longer answering (--mute-after)");
        s.muted = true;
        return;
      }
      if (TypeInto(s.line, c, kServiceLineLimit, Echo::kOn, out)) TakeQuery(s, config, out);
      return;
    case ServiceStep::kEnded:
      return;
  }
}

}  // namespace qmhost
