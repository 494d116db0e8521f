/*
 * Turns the command line into an Options value and writes the help text. ParseOptions walks the
 * arguments once, hands each value to a small parser that checks its form and range, and stops at
 * the first error with a message for the user. Rules that involve several options, such as
 * choosing exactly one mode, wait until the walk is over, so the order of the options does not
 * matter for them. UsageText takes its database names from the same lists that the parser checks
 * against.
 */
#include "host/options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/service/databases.h"
#include "host/service/page_text.h"

namespace qmhost {

namespace {

// The messages in ParseOptions spell this limit out as "1 to 32", so they must change with it.
constexpr size_t kNameLimit = 32;

// The whole text must be a finite number from min to max, both included; value is written only on
// success. strtod reports range errors only through errno, which has to be cleared first because a
// successful call leaves an old error in place. Comparing end with the end of the text refuses
// leftovers such as "2x", and isfinite refuses "inf" and "nan", which strtod accepts.
bool ParseNumber(const std::string& text, double min, double max, double& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  if (v < min || v > max) return false;
  value = v;
  return true;
}

// Digits only, so signs, blanks and fractions are refused. Nine digits at most keeps the largest
// input, 999999999, within even a 32-bit long, and strtol needs no overflow check.
bool ParseWhole(const std::string& text, long min, long max, long& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < min || v > max) return false;
  value = v;
  return true;
}

// A name or password as a caller types it: printable, no blanks, bounded.
bool Typeable(const std::string& text, bool allow_semicolon) {
  if (text.empty() || text.size() > kNameLimit) return false;
  for (char c : text) {
    // Works whether char is signed or not: bytes above 127 are either negative and fail the first
    // comparison, or larger than '~' and fail the second.
    if (c <= ' ' || c > '~') return false;
    if (c == ';' && !allow_semicolon) return false;
  }
  return true;
}

// Nineteen digits at most, since 9999999999999999999 still fits in 64 unsigned bits while a
// twenty-digit number may not. The multiplication can therefore not wrap around.
bool ParseSeed(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  value = v;
  return true;
}

// "RQT,QMA" or "//RQT": databases named from known, as the table names them.
bool ParseDatabases(const std::string& text, const std::vector<std::string>& known,
                    std::vector<std::string>& out) {
  size_t start = 0;
  // The test is <= so that an empty piece after a last comma is still examined: "RQT," yields the
  // name "//" for it, which fails unless known holds it. Names are put in capitals and given their
  // slashes before the comparison, so "rqt" and "//RQT" are the same.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    std::string name =
        Upper(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (name.rfind("//", 0) != 0) name = "//" + name;
    if (std::find(known.begin(), known.end(), name) == known.end()) return false;
    // Names already in out are kept and not repeated, which lets several options add to one list.
    // When a later name is unknown, the ones before it have already been added.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
  return false;
}

// "RQT, FUTURES, QMA": the names of a list without their "//".
std::string Listed(const std::vector<std::string>& names, const std::string& separator = ", ") {
  // Each name must begin with the two slashes, as substr(2) cuts two characters without looking at
  // them.
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : separator) + n.substr(2);
  return text;
}

// The last colon parts address and port. inet_pton reads only dotted IPv4 addresses and resolves
// no names, hence the replacement of localhost. out is written once both halves are valid; port 0
// is accepted and leaves the choice of a port to the system.
bool ParseListen(const std::string& text, Options& out) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  if (host == "localhost") host = "127.0.0.1";
  in_addr addr{};
  if (::inet_pton(AF_INET, host.c_str(), &addr) != 1) return false;
  long port = 0;
  if (!ParseWhole(text.substr(colon + 1), 0, 65535, port)) return false;
  out.listen_address = host;
  out.listen_port = static_cast<uint16_t>(port);
  return true;
}

// Splits at the first "=". The part before it may use dialling characters and the usual
// punctuation, but must leave something to dial once DialledDigits has reduced it. The phone book
// is keyed by that reduced form, so a second entry for the same number replaces the first.
bool ParseNumberEntry(const std::string& text, Options& out) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  const std::string raw = text.substr(0, eq);
  for (char c : raw) {
    const bool dial = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '-' || c == ' ' ||
                      c == ',' || c == '(' || c == ')';
    if (!dial) return false;
  }
  const std::string digits = DialledDigits(raw);
  const auto destination = DestinationNamed(text.substr(eq + 1));
  if (digits.empty() || !destination) return false;
  out.config.phone_book[digits] = *destination;
  return true;
}

}  // namespace

// Returns true with out filled, or false with error set. out is reset first, so nothing of an
// earlier parse remains; after a failure it holds the options read so far and should not be used.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
  out = Options{};
  // The modes are noted separately instead of setting out.mode at once, so that two of them can be
  // told from one.
  bool listen = false, stdio = false, check = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    const size_t eq = name.find('=');
    // Only long options are split, and at the first "=", so "--number=5550104=busy" gives the
    // value "5550104=busy". A short option written as "-v=1" stays whole and ends up unknown.
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // For options without a value: fails when one was attached with "=".
    auto flag = [&]() {
      if (has_value) error = name + " takes no value";
      return !has_value;
    };
    // Uses the value attached with "=", or else moves i on to the next argument. That argument is
    // taken whatever it looks like: "--seed --stdio" makes "--stdio" the seed, which is then
    // refused as not a number.
    auto take = [&]() {
      if (has_value) return true;
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    // Always returns false, so a caller can report the error and leave in one statement.
    auto bad = [&](const char* what) {
      error = name + ": " + what + ": \"" + value + "\"";
      return false;
    };

    if (name == "--help" || name == "-h") {
      if (!flag()) return false;
      // Reading goes on after this, so a wrong option later on the line is still an error.
      out.help = true;
    } else if (name == "--verbose" || name == "-v") {
      if (!flag()) return false;
      out.verbose = true;
    } else if (name == "--stdio") {
      if (!flag()) return false;
      stdio = true;
    } else if (name == "--check") {
      if (!flag()) return false;
      check = true;
    } else if (name == "--listen") {
      if (!take()) return false;
      if (!ParseListen(value, out)) return bad("not an IPv4 ADDRESS:PORT");
      listen = true;
    } else if (name == "--speed") {
      long v = 0;
      if (!take()) return false;
      if (!ParseWhole(value, 300, 115200, v)) return bad("not a speed from 300 to 115200");
      out.config.connect_speed = static_cast<int32_t>(v);
    } else if (name == "--connect-delay") {
      if (!take()) return false;
      if (!ParseNumber(value, 0, 60, out.config.connect_delay))
        return bad("not a number of seconds from 0 to 60");
    } else if (name == "--pace") {
      if (!take()) return false;
      // Two checks, because the range has a gap: 0 means unpaced and is allowed, but 5, though
      // between 0 and 1000000, is refused.
      if (!ParseNumber(value, 0, 1e6, out.pace_baud) || (out.pace_baud > 0 && out.pace_baud < 10))
        return bad("not 0 or a speed from 10 to 1000000");
    } else if (name == "--number") {
      if (!take()) return false;
      if (!ParseNumberEntry(value, out))
        return bad("not NUMBER=tymnet, telenet, direct or busy");
    } else if (name == "--user") {
      if (!take()) return false;
      if (!Typeable(value, true)) return bad("a password is 1 to 32 printable characters");
      out.config.service.passwords.push_back(value);
    } else if (name == "--service-name") {
      if (!take()) return false;
      if (!Typeable(value, true)) return bad("a name is 1 to 32 printable characters");
      out.config.service.name = value;
    } else if (name == "--telenet-host") {
      if (!take()) return false;
      if (!Typeable(value, true)) return bad("a name is 1 to 32 printable characters");
      out.config.networks.telenet_host = value;
    } else if (name == "--tymnet-login") {
      if (!take()) return false;
      // No semicolon here, because the login is typed with semicolons after it and one inside the
      // name would end it early.
      if (!Typeable(value, false)) return bad("a login is 1 to 32 printable characters, no \";\"");
      out.config.networks.tymnet_login = value;
    } else if (name == "--seed") {
      if (!take()) return false;
      if (!ParseSeed(value, out.seed)) return bad("not a whole number");
    } else if (name == "--data-dir") {
      if (!take()) return false;
      if (value.empty()) return bad("not a folder");
      out.data_dir = value;
    } else if (name == "--today") {
      if (!take()) return false;
      if (!ParseIsoDate(value, out.today)) return bad("not a date YYYY-MM-DD from 1900 to 2099");
      // Lets the caller tell a date given here from the default.
      out.today_given = true;
    } else if (name == "--drop-after" || name == "--mute-after") {
      long v = 0;
      if (!take()) return false;
      // The nine-digit maximum also fits the int32_t that the count is cast to.
      if (!ParseWhole(value, 0, 999999999, v)) return bad("not a number of requests");
      (name == "--drop-after" ? out.config.service.drop_after : out.config.service.mute_after) =
          static_cast<int32_t>(v);
    } else if (name == "--no-enter") {
      // The older spelling, for the databases that are entered.
      if (!has_value) {
        for (const std::string& n : DatabaseNames()) {
          if (std::find(out.unavailable.begin(), out.unavailable.end(), n) == out.unavailable.end())
            out.unavailable.push_back(n);
        }
      } else if (!ParseDatabases(value, DatabaseNames(), out.unavailable)) {
        // The joined string is a temporary, but it lives until the end of the whole statement, so
        // the pointer stays valid while bad copies it.
        return bad(("not a list of " + Listed(DatabaseNames())).c_str());
      }
    } else if (name == "--technical-difficulty") {
      if (!flag()) return false;
      out.technical_difficulty = true;
    } else if (name == "--unavailable") {
      if (!take()) return false;
      if (!ParseDatabases(value, AllDatabaseNames(), out.unavailable))
        return bad(("not a list of " + Listed(AllDatabaseNames())).c_str());
    } else {
      error = "unknown option \"" + args[i] + "\"";
      return false;
    }
  }
  // Help needs no mode, so this return has to come before the modes are counted.
  if (out.help) return true;
  const int modes = (listen ? 1 : 0) + (stdio ? 1 : 0) + (check ? 1 : 0);
  if (modes != 1) {
    error = modes > 1 ? "give one of --listen, --stdio and --check"
                      : "give --listen ADDRESS:PORT, --stdio or --check";
    return false;
  }
  // Checked after the loop so that --data-dir may stand before or after --check.
  if (check && out.data_dir.empty()) {
    error = "--check reads the folder of --data-dir DIR: give it";
    return false;
  }
  out.mode = listen ? ServeMode::kListen : stdio ? ServeMode::kStdio : ServeMode::kCheck;
  return true;
}

// Builds the list of prefixes from the database table, so a new entry shows up in the help by
// itself. Entries that take their request on the same line get "SYMBOL..." after the prefix.
std::string UsageText() {
  std::string prefixes;
  for (const DatabaseEntry& e : DatabaseTable()) {
    prefixes += "  " + std::string(e.prefix);
    if (e.form == EntryForm::kRequest) prefixes += "SYMBOL...";
  }
  std::string text =
      "usage: qmhost --listen ADDRESS:PORT [options]\n"
      "       qmhost --stdio [options]\n"
      "       qmhost --check --data-dir DIR [--verbose]\n"
      "       qmhost --replay TRACE [--pace 0] [--stdio | --listen ADDRESS:PORT]\n"
      "       qmhost --version\n"
      "Plays the modem, the Tymnet and Telenet networks and the Quenmarke service\n"
      "for the qmlink program.\n"
      "  --listen ADDRESS:PORT  one modem line per TCP connection (PORT 0: a free\n"
      "                         port); prints \"listening on ADDRESS:PORT\"\n"
      "  --stdio                one modem line on standard input and output\n"
      "  --speed BAUD           the speed in \"CONNECT BAUD\" (2400)\n"
      "  --connect-delay SECS   seconds from the dial to the answer (2)\n"
      "  --pace BAUD            send no faster than a line of BAUD (0: unpaced)\n"
      "  --number NUMBER=KIND   add a phone number; KIND tymnet, telenet, direct\n"
      "                         or busy (repeatable)\n"
      "  --user PASSWORD        add a service password (repeatable; DEMO123456\n"
      "                         is always known)\n"
      "  --service-name NAME    the service's name at its prompt (QUENMARKE)\n"
      "  --telenet-host NAME    the host of Telenet's \"C NAME\" (QMKHOST)\n"
      "  --tymnet-login NAME    the Tymnet login, typed as NAME;; (QMKLINK)\n"
      "  --seed N               the synthetic market's seed (1987)\n"
      "  --data-dir DIR         daily prices from DIR/SYMBOL.csv files (columns\n"
      "                         by name: date, close, and open, high, low,\n"
      "                         volume, open interest; dates yyyy-mm-dd or\n"
      "                         mm/dd/yyyy), SYMBOL.splits.csv, SYMBOL.dividends.csv\n"
      "                         and index.csv beside them, added to the known issues\n"
      "  --check                read the --data-dir folder, say what each file\n"
      "                         gives, and end (status 0, or 2 with the errors)\n"
      "  --today YYYY-MM-DD     the service's date (the local date)\n"
      "  --drop-after N         answer N queries, then clear the call at the next\n"
      "  --mute-after N         answer N queries, then fall silent\n"
      "  --unavailable LIST     answer the databases of LIST as down, each in its\n"
      "                         own way; LIST of ";
  // Joined with bare commas, without blanks, so the list can be typed back as one argument to
  // --unavailable.
  text += Listed(AllDatabaseNames(), ",") + "\n";
  text +=
      "  --no-enter[=LIST]      the same for entered databases (all without LIST)\n"
      "  --technical-difficulty answer the first futures request for a range of\n"
      "                         dates with TECHNICAL DIFFICULTY; RETURN then brings it\n"
      "  --verbose, -v          log the dialogue states on standard error, and\n"
      "                         what each data file gives (which column for what)\n"
      "  --help, -h             this text (with --replay: the replay's options)\n"
      "Phone book: 5550101 Tymnet, 5550102 Telenet, 5550103 the service's direct\n"
      "line, 5550199 busy; any other number gives NO CARRIER.\n"
      "Databases: ,DATE";
  // The text so far ends in "Databases: ,DATE", and each prefix brings its own two leading blanks,
  // so the names continue on that line.
  return text + prefixes + "  ..CP\n";
}

}  // namespace qmhost
