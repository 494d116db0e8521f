/*
 * Leaves in entry the phone entry to dial, or EscKey to go back. Without any number it alerts the
 * user, waits for a key and also ends an automated run. An automated run with a number gets one
 * without being asked; otherwise the menu repeats until Esc or the key of a filled entry is
 * pressed.
 */
#include "line/dial_menu.h"

#include "line/status.h"
#include "platform/library.h"

namespace qm {

void ShowNetworkLabel(Run& run, const std::string& entry) {
  Screen& s = run.p.screen;
  // substr(1) would throw on an empty entry.
  const std::string number = entry.size() > 1 ? entry.substr(1) : "";
  if (!entry.empty()) {
    switch (entry[0]) {
      case kTymnetNetworkDigit: Print(s, "(TYMNET)  " + number); break;
      case kTelenetNetworkDigit: Print(s, "(TELENET) " + number); break;
      case kManualNetworkDigit: Print(s, "(MANUAL) " + number); break;
      default: break;
    }
  }
  Print(s, "\r");
}

void DialMenu(Run& run, std::string& entry) {
  SharedBlock& sh = run.shared;
  Screen& s = run.p.screen;
  Color(s, 15, sh.BackColor);
  ClearScreen(s);
  if (sh.Phone1.empty() && sh.Phone2.empty()) {
    AlertUser(run.p, 1);
    Locate(s, 22, 9);
    Print(s, "Use System Setup to enter phone numbers.");
    Locate(s, 23, 9);
    if (sh.AutoRunCount > 0) {
      Print(s, "Automated Run aborted.");
      Locate(s, 24, 9);
    }
    Print(s, "Press any key for menu...");
    WaitKey(run.p);
    entry = sh.EscKey;
    // Without this the automated run would still count as under way after the user is back at the
    // menu.
    sh.AutoRunCount = 0;
    sh.AutoRunText.clear();
    return;
  }
  Locate(s, 1, 30);
  Print(s, "- Access Quenmarke -");
  Color(s, 7, sh.BackColor);
  ShowStatus(run, kStatusBox);
  if (sh.AutoRunCount > 0) {
    // Alternates between redials: after Phone1 comes Phone2, if it is longer than 6 characters,
    // and after Phone2 comes Phone1 again.
    entry = (entry == sh.Phone1 && sh.Phone2.size() > 6) ? sh.Phone2 : sh.Phone1;
    return;
  }
  ShowStatus(run, kStatusSelectNumber);
  Locate(s, 4, 25);
  Print(s, "1. ");
  ShowNetworkLabel(run, sh.Phone1);
  Locate(s, 6, 25);
  Print(s, "2. ");
  ShowNetworkLabel(run, sh.Phone2);
  for (;;) {
    Color(s, 15, sh.BackColor);
    Locate(s, 12, 25, true);
    Print(s, "Select the number to dial (1/2)");
    const std::string key = WaitKey(run.p);
    ShowCursor(s, false);
    Color(s, 7, sh.BackColor);
    if (key == sh.EscKey) {
      entry = sh.EscKey;
      return;
    }
    // Other keys, and the digit of an empty entry, fall through and the question is put again.
    const std::string* chosen = key == "1" ? &sh.Phone1 : key == "2" ? &sh.Phone2 : nullptr;
    if (chosen != nullptr && !chosen->empty()) {
      entry = *chosen;
      return;
    }
  }
}

}  // namespace qm
