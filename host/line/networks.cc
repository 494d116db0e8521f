/*
 * Leads a caller through the dialogue of one of two packet networks, one character at a time,
 * until the call is put through and ServiceReceive takes every further character. TelenetReceive
 * and TymnetReceive switch on the step kept in the caller's state and gather lines with TypeInto.
 * A finished line goes to TelenetCommand or TymnetLogin, which clears it, writes the reply to the
 * Outbox and sets the next step. A cleared call is signalled through out.call_ended.
 */
#include "host/line/networks.h"

#include <cctype>

namespace qmhost {

namespace {

// The speed is learned from the second of these characters: two CRs at 300
// and 1200 baud, "@" and CR at 2400.
constexpr int kSpeedCharacters = 2;

constexpr std::string_view kTelenetBanner =
    "\r\n\r\nTELENET\r\n555 01A\r\n\r\nTERMINAL=";
constexpr std::string_view kTelenetPrompt = "@";
// Ends with the prompt itself, so no kTelenetPrompt may follow it.
constexpr std::string_view kTelenetBadCommand = "? INVALID COMMAND\r\n\r\n@";

constexpr std::string_view kTymnetGreeting = "\r\nplease type your terminal identifier\r\n";
constexpr std::string_view kTymnetNode = "\r\n-3125-007-\r\n";
constexpr std::string_view kTymnetLoginPrompt = "please log in: ";
constexpr std::string_view kTymnetLoginError = "error, type username\r\n";

// Splits a Telenet command into its first word (in capitals) and the rest.
void SplitCommand(const std::string& text, std::string& word, std::string& rest) {
  const std::string s = Normalized(text);
  const size_t blank = s.find(' ');
  word = s.substr(0, blank);
  // "C QMKHOST" gives "C" and "QMKHOST". Without a blank the word is the whole text, and the test
  // for npos is needed because npos + 1 wraps to 0 and would copy the word into the rest.
  rest = blank == std::string::npos ? "" : Normalized(s.substr(blank + 1));
}

void TelenetCommand(TelenetState& t, const NetworkConfig& net, Outbox& out) {
  std::string word, rest;
  SplitCommand(t.line.text, word, rest);
  // Kept before the line is cleared for the next command. An overlong line is answered as invalid,
  // whatever words it begins with.
  const bool overflow = t.line.overflow;
  ClearLine(t.line);
  if (word.empty() && !overflow) {
    Put(out, kTelenetPrompt);
    return;
  }
  // A "C" without a host name fails this test and ends as an invalid command.
  if (!overflow && (word == "C" || word == "CONNECT") && !rest.empty()) {
    if (rest == Normalized(net.telenet_host)) {
      Note(out, "telenet: connected to " + rest);
      // Must be written before ServiceStart, whose first question follows it on the caller's
      // screen.
      Put(out, "\r\n" + rest + " CONNECTED\r\n");
      t.step = TelenetStep::kHost;
      ServiceStart(t.service, out);
      return;
    }
    Note(out, "telenet: host " + rest + " not reachable");
    Put(out, "\r\n" + rest + " NOT REACHABLE\r\n\r\n");
    Put(out, kTelenetPrompt);
    return;
  }
  // Only the first word counts: "D NOW" hangs up, while "D1" is a different word and is invalid.
  if (!overflow && (word == "D" || word == "BYE" || word == "HANGUP")) {
    Note(out, "telenet: caller disconnected");
    Put(out, "\r\nTELENET DISCONNECT\r\n");
    out.call_ended = true;
    return;
  }
  Note(out, "telenet: invalid command");
  Put(out, kTelenetBadCommand);
}

// Judges a login once a CR or the second ";" has ended it. Both lines are cleared before any
// return, so a refused name or password cannot run into the next attempt.
void TymnetLogin(TymnetState& t, const NetworkConfig& net, Outbox& out) {
  const std::string name = Normalized(t.line.text);
  const bool overflow = t.line.overflow || t.password.overflow;
  const bool no_password = t.password.text.empty();
  ClearLine(t.line);
  ClearLine(t.password);
  // The ";" or CR that ended the login was not echoed, so the reply needs its own new line.
  Put(out, "\r\n");
  if (name.empty() && no_password && !overflow) {
    // The login may have ended in the password step, as with ";;", so the step is set back for the
    // next name to be echoed and collected.
    t.step = TymnetStep::kLogin;
    Put(out, kTymnetLoginPrompt);
    return;
  }
  // Any password at all is refused: "QMKLINK;;" passes, "QMKLINK;SECRET;" does not.
  if (!overflow && no_password && name == Normalized(net.tymnet_login)) {
    Note(out, "tymnet: login " + name + " accepted, call put through");
    t.step = TymnetStep::kHost;
    ServiceStart(t.service, out);
    return;
  }
  Note(out, "tymnet: login refused");
  t.step = TymnetStep::kLogin;
  Put(out, kTymnetLoginError);
  Put(out, kTymnetLoginPrompt);
}

}  // namespace

void TelenetReceive(TelenetState& t, const NetworkConfig& net, const ServiceConfig& service,
                    char c, Outbox& out) {
  switch (t.step) {
    case TelenetStep::kSpeed:
      // Until the speed is known, anything else is noise at the wrong speed.
      if (c != '\r' && c != '@') return;
      // The first character counts to 1 and returns, the second reaches 2 and goes on. Noise in
      // between does not reset the count.
      if (++t.speed_characters < kSpeedCharacters) return;
      Note(out, "telenet: speed learned, terminal prompt sent");
      t.step = TelenetStep::kTerminal;
      Put(out, kTelenetBanner);
      return;
    case TelenetStep::kTerminal:
      if (!TypeInto(t.line, c, kNetworkLineLimit, Echo::kOn, out)) return;
      // Telenet only pads for the terminal type; any answer will do.
      Note(out, "telenet: terminal type given, \"@\" prompt sent");
      ClearLine(t.line);
      t.step = TelenetStep::kCommand;
      Put(out, "\r\n");
      Put(out, kTelenetPrompt);
      return;
    case TelenetStep::kCommand:
      if (TypeInto(t.line, c, kNetworkLineLimit, Echo::kOn, out)) TelenetCommand(t, net, out);
      return;
    case TelenetStep::kHost:
      ServiceReceive(t.service, service, c, out);
      // The service has already written its closing text, so Telenet's own line comes after it.
      if (out.call_ended) {
        Put(out, "\r\n" + Normalized(net.telenet_host) + " DISCONNECTED\r\n");
      }
      return;
  }
}

void TymnetGreet(TymnetState& t, Outbox& out) {
  // An identifier or a CR typed before the greeting is due sets greeted as well, so the prompt
  // does not appear late.
  if (t.greeted || t.step != TymnetStep::kIdentifier) return;
  t.greeted = true;
  Note(out, "tymnet: identifier prompt sent");
  Put(out, kTymnetGreeting);
}

void TymnetReceive(TymnetState& t, const NetworkConfig& net, const ServiceConfig& service,
                   char c, Outbox& out) {
  switch (t.step) {
    case TymnetStep::kIdentifier:
      // The first letter is enough, without a CR. The cast matters because isalpha is undefined
      // for negative values.
      if (std::isalpha(static_cast<unsigned char>(c))) {
        Note(out, "tymnet: terminal identifier given, login prompt sent");
        t.greeted = true;
        t.step = TymnetStep::kLogin;
        Put(out, kTymnetNode);
        Put(out, kTymnetLoginPrompt);
      } else if (c == '\r') {
        t.greeted = true;
        Put(out, kTymnetGreeting);
      }
      return;
    case TymnetStep::kLogin:
      // Caught before TypeInto, so the separator is neither echoed nor stored: "QMKLINK;;" shows
      // as "QMKLINK".
      if (c == ';') {
        t.step = TymnetStep::kLoginPassword;
      } else if (c == '\r') {
        TymnetLogin(t, net, out);
      } else {
        TypeInto(t.line, c, kNetworkLineLimit, Echo::kOn, out);
      }
      return;
    case TymnetStep::kLoginPassword:
      if (c == ';' || c == '\r') {
        TymnetLogin(t, net, out);
      } else {
        TypeInto(t.password, c, kNetworkLineLimit, Echo::kOff, out);
      }
      return;
    case TymnetStep::kHost:
      ServiceReceive(t.service, service, c, out);
      return;
  }
}

}  // namespace qmhost
