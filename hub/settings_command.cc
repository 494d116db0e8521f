// hub settings DIR, and hub set DIR KEY [VALUE]: the block's settings.
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "driver/block_file.h"
#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/launch.h"
#include "hub/package_lock.h"
#include "hub/prices.h"
#include "hub/settings.h"

namespace hub {

namespace {

// One line from standard input, without echo on a terminal: a password given
// on the command line would stay in the shell's history and show in ps.
bool ReadSecretLine(Hub& hub, std::string& line) {
  std::istream& in = hub.in != nullptr ? *hub.in : std::cin;
  termios saved{};
  // A stream set in hub.in is not treated as a terminal, so it gets no prompt. tcgetattr must
  // succeed too, since the echo could not be put back without the saved state.
  const bool terminal = hub.in == nullptr && ::isatty(STDIN_FILENO) == 1 &&
                        ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    hub.err << "Password (10 characters; empty for none): " << std::flush;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  // The result is kept rather than returned, so that the echo comes back on even when reading
  // fails.
  const bool ok = static_cast<bool>(std::getline(in, line));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The user's Enter was not echoed, so the cursor still stands behind the prompt.
    hub.err << "\n";
  }
  // getline removes the "\n" only; input with CR LF line ends would leave a "\r" as an eleventh
  // character.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return ok;
}

void Set(const std::string& dir, const std::string& key, const std::string& typed, bool given,
         Hub& hub) {
  std::string value = typed;
  if (key == kPasswordKey) {
    if (given) {
      hub.Fail(kExitUsage, "the password is not given on the command line; `hub set " + dir +
                               " Password` reads it from standard input");
      return;
    }
    if (!ReadSecretLine(hub, value)) {
      hub.Fail(kExitUsage, "no password on standard input; nothing was changed");
      return;
    }
  } else if (!given) {
    hub.Fail(kExitUsage, key + " needs a VALUE");
    return;
  }
  std::string bytes;
  if (key == kPricesKey) {
    // A path is the bytes typed, whatever their characters: kept in the
    // block's text form, byte for byte.
    if (const std::string why = CheckPricesValue(value, bytes); !why.empty()) {
      hub.Fail(kExitUsage, why + "; nothing was changed");
      return;
    }
  } else if (!qm::FromJsonText(value, bytes)) {
    hub.Fail(kExitUsage, key + ": a character beyond the PC code page");
    return;
  }
  if (const std::string why = key == kPricesKey ? "" : CheckSetting(key, bytes); !why.empty()) {
    hub.Fail(kExitUsage, why + "; nothing was changed");
    return;
  }
  qm::SharedBlock block;
  Json json;
  std::string error;
  // A run that holds the package writes its block back at the end, over
  // whatever was set meanwhile.
  PackageLock lock;
  if (!LockPackage(dir, hub, lock, block, json)) return;
  json[key] = qm::ToJsonText(bytes);
  // The block as qmlink will read it must still parse.
  if (!qm::ParseBlock(json.dump(), block, json, error)) {
    hub.Fail(kExitUsage, error + "; nothing was changed");
    return;
  }
  if (!WriteBlock(dir, json, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  hub.out << key << (key == kPasswordKey ? (bytes.empty() ? " cleared" : " stored") : " set");
  if (key == kPricesKey) hub.out << (bytes.empty() ? ": the synthetic market alone" : ": " + bytes);
  hub.out << "\n";
}

}  // namespace

void AddSettingsCommand(CLI::App& app, Hub& hub) {
  auto dir = std::make_shared<std::string>();
  auto as_json = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand(
      "settings", "shows the block's settings: phones, port and its line, baud, dial mode, modem "
                  "strings, whether a password is stored, the prices folder");
  cmd->add_option("DIR", *dir, "the package folder")->required();
  cmd->add_flag("--json", *as_json, "the settings as one JSON document (never the password)");
  cmd->callback([dir, as_json, &hub] {
    qm::SharedBlock block;
    Json json;
    std::string error;
    if (!ReadBlock(*dir, block, json, error)) {
      hub.Fail(kExitNotDone, error);
      return;
    }
    // The lines as a run of hub would open them.
    SetDefaultLines(hub.self);
    if (*as_json) {
      Json doc = SettingsJson(block);
      const std::string folder = PricesSetting(json);
      doc["Prices"] = {{"value", folder.empty() ? Json(nullptr) : Json(qm::ToJsonText(folder))},
                       {"meaning", folder.empty() ? "the synthetic market alone"
                                                  : "the service host serves the CSV files of this folder"}};
      hub.out << doc.dump(2) << "\n";
    } else {
      PrintSettings(hub.out, block);
      PrintPricesSetting(hub.out, PricesSetting(json));
    }
  });
}

void AddSetCommand(CLI::App& app, Hub& hub) {
  struct Options {
    std::string dir, key, value;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand(
      "set", "changes one setting, checked as qmlink will use it; the password is read from "
             "standard input; Prices is the folder of CSV price files runs serve (\"\" for none)");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  cmd->add_option("KEY", o->key, "the setting (hub settings lists them)")->required();
  CLI::Option* value = cmd->add_option("VALUE", o->value, "its new value (\"\" for none)");
  cmd->callback([o, value, &hub] { Set(o->dir, o->key, o->value, value->count() > 0, hub); });
}

}  // namespace hub
