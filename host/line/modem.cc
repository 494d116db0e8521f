/*
 * Plays a Hayes-style modem as a state machine of four modes: command, dialling, on line, and on
 * line with the call held in command mode. ModemReceive sends each character either to the command
 * collector, which gathers a line and runs it through Execute, or to the call. Dialling only sets
 * a timer; ModemTick later answers it, completes a "+++" escape after its silence, and lets the
 * far end open. Results, echo and log notes all leave through the Outbox, and EndCall is the one
 * way a call is dropped.
 */
#include "host/line/modem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace qmhost {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// Numeric result codes (V0).
constexpr int kOk = 0;
constexpr int kConnect = 1;
constexpr int kNoCarrier = 3;
constexpr int kError = 4;
constexpr int kBusy = 7;

constexpr int kBusyLevel = 3;  // from X3 on, a busy line is told apart

// S registers the modem itself uses.
constexpr int kEscapeChar = 2;
constexpr int kLineEnd = 3;
constexpr int kLineFeed = 4;
constexpr int kBackspace = 5;
constexpr int kGuardTime = 12;

// Read from S3 and S4 at each use, so a caller who changes those registers changes the framing of
// later results.
std::string LineEnd(const Modem& m) {
  return {static_cast<char>(m.settings.s[kLineEnd]), static_cast<char>(m.settings.s[kLineFeed])};
}

// With V1 "OK" goes out as CR LF OK CR LF; with V0 it is "0" and the S3 character alone. Q1
// silences both forms.
void Result(const Modem& m, int code, std::string_view text, Outbox& out) {
  if (m.settings.quiet) return;
  if (m.settings.verbose) {
    Put(out, LineEnd(m));
    Put(out, text);
    Put(out, LineEnd(m));
  } else {
    Put(out, std::to_string(code));
    out.bytes.push_back(static_cast<char>(m.settings.s[kLineEnd]));
  }
}

void ResultConnect(const Modem& m, const HostConfig& config, Outbox& out) {
  if (m.settings.result_level == 0) {
    Result(m, kConnect, "CONNECT", out);
    return;
  }
  // A speed not listed keeps code 1, though the worded form still names the speed.
  int code = kConnect;
  switch (config.connect_speed) {
    case 1200: code = 5; break;
    case 2400: code = 10; break;
    case 4800: code = 11; break;
    case 9600: code = 12; break;
  }
  Result(m, code, "CONNECT " + std::to_string(config.connect_speed), out);
}

// Works without a call too. Clearing the escape count and timer keeps a half-typed "+++" from
// carrying over into the next call.
void EndCall(Modem& m) {
  m.call.reset();
  m.mode = ModemMode::kCommand;
  m.pluses = 0;
  m.escape_at = kNever;
}

// Reads the digits at line[i] (none give 0). False when the value is above max.
bool ReadNumber(const std::string& line, size_t& i, int max, int& value) {
  value = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
    // Growth stops once the value passes 999, so it never exceeds 9999 and cannot overflow, while
    // the remaining digits are still consumed. "99999" ends as 9999, above every max used here.
    if (value <= 999) value = value * 10 + (line[i] - '0');
    ++i;
  }
  return value <= max;
}

void Dial(Modem& m, const HostConfig& config, std::string_view rest, double now, Outbox& out) {
  // A call held by the escape must be hung up before another number can be dialled.
  if (m.call) {
    Result(m, kError, "ERROR", out);
    return;
  }
  size_t first = 0;
  while (first < rest.size() && rest[first] == ' ') ++first;
  const bool redial = first < rest.size() && std::toupper(static_cast<unsigned char>(rest[first])) == 'L';
  const size_t semicolon = rest.find(';');
  // Without a semicolon the position is npos, and substr then takes the whole rest of the string.
  m.dialled = redial ? m.last_number : DialledDigits(rest.substr(0, semicolon));
  m.last_number = m.dialled;
  if (semicolon != std::string_view::npos) {
    // A dial string ending in ";" leaves the modem in command mode.
    Result(m, kOk, "OK", out);
    // The number has already been stored, so a later "ATDL" can still call it.
    return;
  }
  Note(out, "modem: dialling " + m.dialled);
  m.mode = ModemMode::kDialing;
  // No result is sent yet; it comes from Answer once ModemTick sees this time pass.
  m.answer_at = now + config.connect_delay;
}

void Answer(Modem& m, const HostConfig& config, double now, Outbox& out) {
  const auto it = config.phone_book.find(m.dialled);
  // Set before the lookup so that both failures, no answer and busy, leave the modem taking
  // commands.
  m.mode = ModemMode::kCommand;
  if (it == config.phone_book.end()) {
    Note(out, "modem: " + m.dialled + " does not answer");
    Result(m, kNoCarrier, "NO CARRIER", out);
    return;
  }
  if (it->second == Destination::kBusy) {
    Note(out, "modem: " + m.dialled + " is busy");
    if (m.settings.result_level >= kBusyLevel) {
      Result(m, kBusy, "BUSY", out);
    } else {
      Result(m, kNoCarrier, "NO CARRIER", out);
    }
    return;
  }
  Note(out, std::string("modem: connected to ") + DestinationName(it->second));
  m.mode = ModemMode::kOnline;
  m.call = CallStart(it->second, now);
  // The guard time counts from the connection, so a "+" typed right after CONNECT does not begin
  // an escape.
  m.last_input_at = now;
  m.pluses = 0;
  m.escape_at = kNever;
  ResultConnect(m, config, out);
}

// Runs the commands of one line (what followed "AT"). Commands run in turn
// until one fails; the line's result is then "ERROR".
void Execute(Modem& m, const HostConfig& config, const std::string& line, double now,
             Outbox& out) {
  // The line is a reference to m.line or m.last_line, so no command may change those while it
  // runs. Settings made before a failing command stay: "ATE0J" turns echo off and then answers
  // ERROR.
  size_t i = 0;
  int n = 0;
  auto error = [&] { Result(m, kError, "ERROR", out); };
  while (i < line.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    switch (c) {
      case ' ':
        break;
      case 'D':
        Dial(m, config, std::string_view(line).substr(i), now, out);
        // The dial string takes the rest of the line, and Dial or Answer gives the result, so no
        // OK follows.
        return;
      case 'A':  // nobody is calling in
        Result(m, kNoCarrier, "NO CARRIER", out);
        return;
      case 'O':
        if (!ReadNumber(line, i, 1, n)) return error();
        if (m.mode == ModemMode::kOnlineCommand && m.call) {
          Note(out, "modem: back on line");
          m.mode = ModemMode::kOnline;
          m.last_input_at = now;
          m.pluses = 0;
          ResultConnect(m, config, out);
        } else {
          Result(m, kNoCarrier, "NO CARRIER", out);
        }
        return;
      case 'H':
        if (!ReadNumber(line, i, 1, n)) return error();
        // H1 is accepted but leaves the call up; a bare H reads as 0 and hangs up.
        if (n == 0 && m.call) {
          Note(out, "modem: hung up");
          EndCall(m);
        }
        break;
      case 'Z':
        if (!ReadNumber(line, i, 1, n)) return error();
        if (m.call) Note(out, "modem: hung up by reset");
        EndCall(m);
        // The defaults apply before the closing OK, so after V0 the answer to "ATZ" is the word
        // again and not "0".
        m.settings = DefaultSettings();
        break;
      case 'E':
        if (!ReadNumber(line, i, 1, n)) return error();
        m.settings.echo = n == 1;
        break;
      case 'V':
        if (!ReadNumber(line, i, 1, n)) return error();
        m.settings.verbose = n == 1;
        break;
      case 'Q':
        if (!ReadNumber(line, i, 1, n)) return error();
        m.settings.quiet = n == 1;
        break;
      case 'X':
        if (!ReadNumber(line, i, 4, n)) return error();
        m.settings.result_level = n;
        break;
      // These letters, like the two groups below, have their number checked and are otherwise
      // ignored, so common set-up strings still end in OK.
      case 'L':
      case 'M':
        if (!ReadNumber(line, i, 3, n)) return error();
        break;
      case 'B':
      case 'C':
      case 'F':
      case 'N':
      case 'Y':
        if (!ReadNumber(line, i, 1, n)) return error();
        break;
      case 'W':
        if (!ReadNumber(line, i, 2, n)) return error();
        break;
      case 'P':
      case 'T':
        break;
      case 'I':
        if (!ReadNumber(line, i, 9, n)) return error();
        Put(out, LineEnd(m) + "QMHOST " + std::to_string(config.connect_speed) + LineEnd(m));
        break;
      case 'S': {
        int reg = 0;
        // ReadNumber would take missing digits as register 0, so a digit is demanded here. A
        // missing value after "=" does store 0.
        if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return error();
        if (!ReadNumber(line, i, 255, reg)) return error();
        if (i < line.size() && line[i] == '=') {
          ++i;
          if (!ReadNumber(line, i, 255, n)) return error();
          m.settings.s[reg] = static_cast<uint8_t>(n);
        } else if (i < line.size() && line[i] == '?') {
          ++i;
          char buf[8];
          std::snprintf(buf, sizeof buf, "%03d", m.settings.s[reg]);
          Put(out, LineEnd(m) + buf + LineEnd(m));
        }
        break;
      }
      case '&':
      case '\\':
      case '%': {
        if (i >= line.size() || !std::isalpha(static_cast<unsigned char>(line[i]))) return error();
        const char sub = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
        if (!ReadNumber(line, i, 99, n)) return error();
        // Of the prefixed commands only "&F" acts, and unlike Z it keeps the call.
        if (c == '&' && sub == 'F') m.settings = DefaultSettings();
        break;
      }
      default:
        return error();
    }
  }
  // One OK answers the whole line, and an empty "AT" gets it too.
  Result(m, kOk, "OK", out);
}

void CommandCharacter(Modem& m, const HostConfig& config, char c, double now, Outbox& out) {
  // Echo precedes execution, so the CR that ends "ATE0" is still echoed.
  if (m.settings.echo) out.bytes.push_back(c);
  if (!m.in_command) {
    const char before = m.previous;
    m.previous = c;
    // "A/" repeats the last line at once, without waiting for a CR.
    if ((before == 'A' || before == 'a') && c == '/') {
      m.previous = 0;
      Execute(m, config, m.last_line, now, out);
      return;
    }
    // Hayes takes "AT" and "at"; whatever came before them is noise.
    if ((before == 'A' && c == 'T') || (before == 'a' && c == 't')) {
      m.in_command = true;
      m.previous = 0;
      m.line.clear();
      m.line_overflow = false;
    }
    return;
  }
  if (c == static_cast<char>(m.settings.s[kLineEnd])) {
    m.in_command = false;
    // A line that was too long is refused whole, since running its first part could do something
    // other than what was typed. The line kept for "A/" is left as it was.
    if (m.line_overflow) {
      Result(m, kError, "ERROR", out);
      return;
    }
    m.last_line = m.line;
    Execute(m, config, m.line, now, out);
    return;
  }
  if (c == static_cast<char>(m.settings.s[kBackspace])) {
    // Erasing stops at the start of the command text; the "AT" itself cannot be taken back.
    if (!m.line.empty()) m.line.pop_back();
    return;
  }
  if (c < 32 || c == 127) return;
  if (m.line.size() >= kCommandLimit) {
    m.line_overflow = true;
    return;
  }
  m.line.push_back(c);
}

void OnlineCharacter(Modem& m, const HostConfig& config, char c, double now, Outbox& out) {
  // S12 counts fiftieths of a second, so the default 50 gives one second.
  const double guard = m.settings.s[kGuardTime] / 50.0;
  const double gap = now - m.last_input_at;
  m.last_input_at = now;
  const uint8_t escape = m.settings.s[kEscapeChar];
  // An escape register above 127 can match no 7-bit character, which turns the escape off.
  if (escape <= 127 && c == static_cast<char>(escape)) {
    // The first "+" must follow a guard time of silence, the next two must
    // follow quickly; a fourth undoes the escape.
    if (m.pluses > 0 && m.pluses < 3 && gap < guard) {
      ++m.pluses;
    } else {
      // In "a+++" typed without pauses each "+" arrives with no silence before it, so the count
      // stays 0 and the text is plain data.
      m.pluses = gap >= guard ? 1 : 0;
    }
    // Pluses at 10.0, 10.1 and 10.2 after a silence set the escape for 11.2, and any character
    // before then cancels or restarts it.
    m.escape_at = m.pluses == 3 ? now + guard : kNever;
  } else {
    m.pluses = 0;
    m.escape_at = kNever;
  }
  // The escape characters are data too: the modem cannot know yet.
  CallReceive(*m.call, config, c, out);
  if (out.call_ended) {
    // The flag is used up here because the same Outbox serves the following characters, and a
    // stale one would end a later call.
    out.call_ended = false;
    Note(out, "modem: the far end cleared the call");
    EndCall(m);
    Result(m, kNoCarrier, "NO CARRIER", out);
  }
}

}  // namespace

ModemSettings DefaultSettings() {
  ModemSettings s;
  s.s[2] = '+';
  s.s[3] = '\r';
  s.s[4] = '\n';
  s.s[5] = 8;
  s.s[6] = 2;
  s.s[7] = 50;
  s.s[8] = 2;
  s.s[9] = 6;
  s.s[10] = 14;
  s.s[11] = 95;
  s.s[12] = 50;
  return s;
}

// ModemTick should have run for the same time first, as LineReceive does, so that the mode is
// current.
void ModemReceive(Modem& m, const HostConfig& config, char c, double now, Outbox& out) {
  switch (m.mode) {
    case ModemMode::kCommand:
    case ModemMode::kOnlineCommand:
      CommandCharacter(m, config, c, now, out);
      return;
    case ModemMode::kDialing:
      // Any key but a line feed after the CR gives up the call.
      if (c == '\n' || c == 0) return;
      Note(out, "modem: dialling given up");
      m.mode = ModemMode::kCommand;
      Result(m, kNoCarrier, "NO CARRIER", out);
      return;
    case ModemMode::kOnline:
      OnlineCharacter(m, config, c, now, out);
      return;
  }
}

void ModemTick(Modem& m, const HostConfig& config, double now, Outbox& out) {
  if (m.mode == ModemMode::kDialing && now >= m.answer_at) Answer(m, config, now, out);
  if (m.mode == ModemMode::kOnline && now >= m.escape_at) {
    Note(out, "modem: escaped to command mode, call held");
    m.mode = ModemMode::kOnlineCommand;
    m.pluses = 0;
    m.escape_at = kNever;
    Result(m, kOk, "OK", out);
  }
  // A held call gets no ticks, so an opening that falls due in command mode waits until "ATO".
  if (m.mode == ModemMode::kOnline && m.call) CallTick(*m.call, now, out);
}

double ModemNextTimer(const Modem& m) {
  switch (m.mode) {
    case ModemMode::kDialing:
      return m.answer_at;
    case ModemMode::kOnline:
      // Has to cover each timer ModemTick acts on while on line, or a caller sleeping until this
      // time would wake too late.
      return std::min(m.escape_at, m.call ? CallNextTimer(*m.call) : kNever);
    case ModemMode::kCommand:
    case ModemMode::kOnlineCommand:
      return kNever;
  }
  return kNever;
}

// A held call counts as off line, so the line session passes XON and XOFF on as command characters
// and lifts any hold.
bool ModemOnline(const Modem& m) { return m.mode == ModemMode::kOnline; }

}  // namespace qmhost
