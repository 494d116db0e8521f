// The service's query loop and every database of its table, after a logon:
// the fuzzer's bytes are typed at the query prompt (a first byte from 0xF0
// on sets a database down or the futures' technical difficulty). Every line
// ended by CR is answered with pages that end with the end-of-page mark, the
// last with the prompt of where the caller then is (unless pages wait for a
// RETURN, or entering a database that is down left the caller at the top);
// an answer stays within the line's hard limit and 7 bits; the caller is at
// the top or in a database of the table; a page that waits for a RETURN
// says so (no issue prompt; a futures header not marked last); and what a
// database answers to a line of its own never holds the marks of another
// database's pages.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/host_fuzz.h"
#include "host/service/database_table.h"
#include "host/service/databases.h"
#include "host/service/futures_page.h"
#include "host/line/line_session.h"
#include "host/market/market.h"
#include "host/service/page_text.h"
#include "host/service/tickvault.h"

namespace {

using namespace qmhost;

// Bounds on one input's work: lines answered, and bytes of answers (a
// Tickvault report of 9999 days in scroll mode is some 700 KB), so that no
// input takes seconds.
constexpr size_t kMostLines = 24;
constexpr size_t kMostAnswered = 1024 * 1024;

bool Holds(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// Whether the line goes to the database the caller is in, as its own: no
// handler's prefix takes it, and it names no database.
bool OwnLine(const ServiceConfig& config, std::string_view line) {
  if (StartsWithNoCase(line, "//")) return false;
  for (const QueryHandler& h : config.handlers) {
    if (StartsWithNoCase(line, h.prefix)) return false;
  }
  return true;
}

// The marks of every other database's pages, the words their readers look
// for, are never in a database's answer to a line of its own (unless the
// caller typed them, and the answer names what was typed).
void CheckOnlyItsOwnMarks(std::string_view database, std::string_view page, std::string_view typed) {
  const std::string typed_upper = Upper(typed);
  auto marked = [&](std::string_view mark) {
    return Holds(page, mark) && !Holds(typed_upper, Upper(mark));
  };
  const bool quotes = marked("00'S");
  const bool history = marked("00/S") || marked("DATE REQ");
  const bool records = marked("\x1d");
  const bool marks = marked("\x1c");  // the headlines' and the futures' header
  const bool report = marked("Cls/Bid") || marked("ssue:");
  if (database == "//RQT") FUZZ_CHECK(!history && !records && !marks && !report);
  if (database == "//FUTURES") FUZZ_CHECK(!quotes && !history && !report);
  if (database == "//QMA") FUZZ_CHECK(!quotes && !records && !marks && !report);
  if (database == "//QMNEWS") FUZZ_CHECK(!quotes && !history && !records && !report);
  if (database == "//TICKVAULT") FUZZ_CHECK(!quotes && !history && !records && !marks);
}

void CheckSession(const DatabaseHost& host, const ServiceState& s) {
  fuzzing::CheckService(s);
  FUZZ_CHECK(s.db.states.size() <= host.table.size());
  if (s.database.empty()) return;
  const DatabaseEntry* here = CurrentEntry(host, s);
  FUZZ_CHECK(here != nullptr);
  if (here->name == "//TICKVAULT") {
    const auto& t = std::any_cast<const TickvaultSession&>(s.db.states.at(static_cast<size_t>(here - host.table.data())));
    FUZZ_CHECK(t.tickvault >= TickvaultStep::kMenu && t.tickvault <= TickvaultStep::kNotFound);
    FUZZ_CHECK(t.period == 'D' || t.period == 'W' || t.period == 'M');
    FUZZ_CHECK(t.range_count >= 0);
  }
}

std::shared_ptr<const Market> TheMarket() {
  static const auto market = std::make_shared<const Market>();
  return market;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto host = std::make_shared<DatabaseHost>();
  host->market = TheMarket();
  if (!ParseIsoDate("2026-12-22", host->settings.today)) return 0;
  host->table = DatabaseTable();
  if (size > 0 && data[0] >= 0xF0) {
    const size_t down = data[0] & 7;
    if (down < host->table.size()) host->settings.unavailable.emplace_back(host->table[down].name);
    host->settings.technical_difficulty = (data[0] & 8) != 0;
    ++data;
    --size;
  }
  ServiceConfig config;
  AddDatabaseHost(host, config);
  ServiceState s;
  s.step = ServiceStep::kQuery;

  std::string typed;
  size_t lines = 0, answered = 0;
  for (size_t i = 0; i < size && lines < kMostLines && answered < kMostAnswered; ++i) {
    const char c = static_cast<char>(data[i] & 0x7f);
    const std::string place = s.database;
    Outbox out;
    ServiceReceive(s, config, c, out);
    CheckSession(*host, s);
    if (c != '\r') {
      FUZZ_CHECK(out.bytes.size() <= 3);  // an echo, or BS blank BS
      typed = s.line.text;
      continue;
    }
    ++lines;
    if (out.call_ended) break;  // DISC
    const std::string& answer = out.bytes;
    answered += answer.size();
    FUZZ_CHECK(answer.size() <= kOutputHardLimit);
    FUZZ_CHECK(answer.compare(0, 2, "\r\n") == 0);
    FUZZ_CHECK(!answer.empty() && answer.back() == kEndOfPage);
    for (size_t k = 0; k < answer.size(); ++k) {
      FUZZ_CHECK(static_cast<unsigned char>(answer[k]) < 128);
      if (answer[k] == '\n') FUZZ_CHECK(k > 0 && answer[k - 1] == '\r');  // lines end CR LF
    }
    const std::string_view pages(answer.data() + 2, answer.size() - 3);
    const std::string_view last = pages.substr(pages.rfind(kEndOfPage) + 1);
    const bool own = !place.empty() && OwnLine(config, Trimmed(typed));
    if (own) CheckOnlyItsOwnMarks(place, pages, typed);
    typed.clear();
    if (Holds(last, "is not available now; please try again later.")) {
      FUZZ_CHECK(s.database.empty());
      continue;
    }
    // A futures page says whether it is the last (its header's eighth
    // character), and a page that waits for a RETURN holds no issue prompt,
    // so that the readers know whether to ask for more.
    const size_t header = last.find(kFuturesHeaderMark);
    const bool more = s.db.next_more < s.db.more.size();
    if (own && place == "//FUTURES" && header != std::string_view::npos && header + 8 < last.size())
      FUZZ_CHECK(last[header + 8] == (more ? 'C' : 'E'));
    if (more) {
      FUZZ_CHECK(!Holds(last, "ssue:"));
      continue;  // the rest waits for a RETURN
    }
    const std::string prompt = PromptHere(*host, s);
    FUZZ_CHECK(last.size() >= prompt.size() && last.substr(last.size() - prompt.size()) == prompt);
  }
  return 0;
}
