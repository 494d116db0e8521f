/*
 * Holds one table of the block's settings, from which the text listing, the JSON document and the
 * check of a new value are all made, so that they agree on the keys. A row ties a name to a string
 * of the block and to two functions, one that judges a new value and one that puts a value in
 * words. A check answers with the rest of a sentence, and CheckSetting puts the key before it. The
 * Prices folder has no row: it has its own printing function and is only named in the message for
 * an unknown key.
 */
#include "hub/settings.h"

#include <cstdio>
#include <vector>

#include "driver/block_file.h"
#include "driver/run_driver.h"
#include "hub/launch.h"
#include "hub/report.h"
#include "platform/line_settings.h"

namespace hub {

namespace {

// Longer texts have no use on a line and would only hide a typing error.
constexpr size_t kLongestSetting = 60;
constexpr size_t kPasswordLength = 10;  // what qmlink's password prompt takes

// member is applied as block.*member, so a row works on whatever block is passed in. Both
// functions are called without a null test; a row that has no meaning to show uses Nothing.
struct Setting {
  const char* name;
  std::string qm::SharedBlock::*member;
  // "" when value may be set, else why not.
  std::string (*check)(const std::string& value);
  // What the value means, shown after it.
  std::string (*meaning)(const std::string& value);
};

std::string Printables(const std::string& v) {
  if (v.size() > kLongestSetting) return "longer than " + std::to_string(kLongestSetting);
  for (char c : v) {
    // Where char is signed, bytes from 128 up would be negative and count as control characters;
    // the cast lets them through.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return "holds a control character (write it as [code])";
  }
  return "";
}

// Takes the network digit off for display: "15550100" reads "Tymnet, number 5550100". It describes
// whatever the block holds, so any first character but 1 and 3 is worded as Telenet.
std::string NetworkOf(const std::string& entry) {
  if (entry.empty()) return "no number";
  switch (entry[0]) {
    case '1': return "Tymnet, number " + entry.substr(1);
    case '3': return "a direct line, logged on by hand, number " + entry.substr(1);
    default: return "Telenet, number " + entry.substr(1);
  }
}

// The one rule of a phone entry, for `hub set` and the run's --phone1 and
// --phone2 alike.
std::string CheckPhone(const std::string& v) {
  // An empty entry is allowed and clears the number; the test also has to come before v[0] is
  // looked at.
  if (v.empty()) return "";
  if (v[0] != qm::kTymnetNetworkDigit && v[0] != qm::kTelenetNetworkDigit &&
      v[0] != qm::kManualNetworkDigit)
    return "begins with the network digit (1 Tymnet, 2 Telenet, 3 direct), then the number";
  // The digit counts too, so the shortest entry that passes has four characters.
  if (v.size() <= 3) return "is too short for the modem to dial (a digit and at least 3 more)";
  return Printables(v);
}

std::string CheckPort(const std::string& v) {
  qm::LineSettings settings;
  // Runs the port through the same open text and parser as the line itself instead of a range test
  // of its own. Only success matters here; the parsed settings are dropped.
  if (!qm::ParseOpenText(qm::OpenTextFor(v, "2"), settings)) return "is a port number, 1 to 99";
  return "";
}

std::string MeaningOfPort(const std::string& v) { return "line " + LineOfPort(v); }

std::string CheckBaud(const std::string& v) {
  return v == "1" || v == "2" || v == "3" ? "" : "is 1 (1200 baud), 2 (2400) or 3 (300)";
}

// The codes do not follow the speed: 3 is the slowest. Any value but 1 and 2 is worded as 300
// baud, so this relies on CheckBaud for new values.
std::string MeaningOfBaud(const std::string& v) {
  return v == "1" ? "1200 baud" : v == "2" ? "2400 baud" : "300 baud";
}

std::string CheckDialMode(const std::string& v) {
  return v.empty() || v == "M" ? "" : "is M (every call dialled by hand) or empty";
}

std::string MeaningOfDialMode(const std::string& v) {
  return v == "M" ? "every call dialled by hand" : "the modem dials";
}

// A modem string: printable, its control characters as [code] with codes 0
// to 255, every "[" closed; qmlink would send a malformed escape as it is.
std::string CheckModemString(const std::string& v) {
  if (std::string why = Printables(v); !why.empty()) return why;
  for (size_t at = v.find('['); at != std::string::npos; at = v.find('[', at + 1)) {
    const size_t close = v.find(']', at);
    if (close == std::string::npos) return "has a \"[\" without its \"]\"";
    const std::string code = v.substr(at + 1, close - at - 1);
    // The length is tested before std::stoi, so the number always fits. "AT[13]" passes with the
    // code 13; "[]", "[1x]" and "[256]" are refused. A "]" with no "[" before it is ordinary text.
    if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(code) > 255)
      return "has \"[" + code + "]\": an escape is [code] with a code from 0 to 255";
  }
  return "";
}


std::string CheckPassword(const std::string& v) {
  if (v.empty()) return "";
  // The message spells the length out, so it has to change with kPasswordLength.
  if (v.size() != kPasswordLength) return "is exactly 10 characters (or empty: qmlink asks)";
  return Printables(v);
}

std::string CheckHostCommand(const std::string& v) {
  // rfind from position 0 tests only the beginning of the text. "C " alone is refused, as at least
  // one character must follow.
  if (v.rfind("C ", 0) != 0 || v.size() < 3) return "is \"C \" and the service's host name";
  return Printables(v);
}

std::string CheckTymnetLogin(const std::string& v) {
  // The length test comes first because size() - 2 would wrap for a shorter text; it also asks for
  // at least one character before the ";;".
  if (v.size() < 3 || v.compare(v.size() - 2, 2, ";;") != 0)
    return "is the Tymnet login name followed by \";;\"";
  return Printables(v);
}

std::string CheckName(const std::string& v) {
  if (v.empty()) return "is a name";
  return Printables(v);
}

// Stands in the meaning column for settings shown by their value alone: the listing then ends
// after the value and the JSON gives null.
std::string Nothing(const std::string&) { return ""; }

const std::vector<Setting>& Settings() {
  using B = qm::SharedBlock;
  // Built on the first call and kept for the whole run. The order of the rows is the order of the
  // listing and of the names in CheckSetting's message; a new row is enough to add a setting to
  // all three uses.
  static const std::vector<Setting> settings = {
      {"Phone1", &B::Phone1, CheckPhone, NetworkOf},
      {"Phone2", &B::Phone2, CheckPhone, NetworkOf},
      {"ComPort", &B::ComPort, CheckPort, MeaningOfPort},
      {"BaudCode", &B::BaudCode, CheckBaud, MeaningOfBaud},
      {"DialMode", &B::DialMode, CheckDialMode, MeaningOfDialMode},
      {"DialPrefix", &B::DialPrefix, CheckModemString, Nothing},
      {"ConnectText", &B::ConnectText, CheckModemString, Nothing},
      {"HangUpCommand", &B::HangUpCommand, CheckModemString, Nothing},
      {"ResetCommand", &B::ResetCommand, CheckModemString, Nothing},
      {"TelenetHostCommand", &B::TelenetHostCommand, CheckHostCommand, Nothing},
      {"TymnetLoginText", &B::TymnetLoginText, CheckTymnetLogin, Nothing},
      {"ServiceName", &B::ServiceName, CheckName, Nothing},
      {kPasswordKey, &B::Password, CheckPassword, Nothing},
  };
  return settings;
}

}  // namespace

void PrintSettings(std::ostream& out, const qm::SharedBlock& block) {
  for (const Setting& s : Settings()) {
    const std::string& value = block.*s.member;
    char name[24];
    // Name and blank fill 20 columns; the longest name, TelenetHostCommand, has 18 letters. A name
    // too long for the buffer would be cut short.
    std::snprintf(name, sizeof name, "%-19s ", s.name);
    out << name;
    // The row is known by its member, not its name, so renaming the key cannot bring the password
    // into the listing. The continue must stay ahead of the lines that print a value.
    if (s.member == &qm::SharedBlock::Password) {
      // Never the password itself, nor its length.
      out << (value.empty() ? "(none stored: qmlink asks for it)" : "(stored)") << "\n";
      continue;
    }
    // The quotes make an empty value and blanks at either end visible.
    out << "\"" << Printable(value) << "\"";
    const std::string meaning = s.meaning(value);
    if (!meaning.empty()) out << "  " << meaning;
    out << "\n";
  }
}

Json SettingsJson(const qm::SharedBlock& block) {
  Json doc = Json::object();
  for (const Setting& s : Settings()) {
    const std::string& value = block.*s.member;
    if (s.member == &qm::SharedBlock::Password) {
      doc[s.name] = {{"value", nullptr}, {"meaning", nullptr}, {"stored", !value.empty()}};
      continue;
    }
    const std::string meaning = s.meaning(value);
    doc[s.name] = {{"value", qm::ToJsonText(value)},
                   {"meaning", meaning.empty() ? Json(nullptr) : Json(qm::ToJsonText(meaning))}};
  }
  return doc;
}

void PrintPricesSetting(std::ostream& out, const std::string& folder) {
  char name[24];
  // The same width as in PrintSettings, so that this line stands in the same columns when printed
  // after it.
  std::snprintf(name, sizeof name, "%-19s ", "Prices");
  out << name << "\"" << folder << "\"  "
      << (folder.empty() ? "the synthetic market alone (hub set DIR Prices FOLDER: your CSV files)"
                         : "the service host serves the CSV files of this folder")
      << "\n";
}

std::string CheckSetting(const std::string& name, const std::string& value) {
  for (const Setting& s : Settings()) {
    if (name != s.name) continue;
    // The check's words follow the key: a bad port gives "ComPort is a port number, 1 to 99".
    const std::string why = s.check(value);
    return why.empty() ? "" : name + " " + why;
  }
  std::string names;
  for (const Setting& s : Settings()) names += std::string(names.empty() ? "" : ", ") + s.name;
  // Prices itself would end here too, having no row, so a caller has to check that key by other
  // means first, as hub set does.
  return "\"" + name + "\" is not a setting; the settings are " + names + ", Prices";
}

}  // namespace hub
