/*
 * Holds the default numbers, reduces what follows a dial command to a key for looking them up, and
 * turns destinations into names and back.
 */
#include "host/line/phone_book.h"

#include <cctype>

namespace qmhost {

PhoneBook DefaultPhoneBook() {
  return {
      {"5550101", Destination::kTymnet},
      {"5550102", Destination::kTelenet},
      {"5550103", Destination::kDirect},
      {"5550199", Destination::kBusy},
  };
}

std::string DialledDigits(std::string_view dial_string) {
  std::string digits;
  for (char c : dial_string) {
    // Drops blanks, dashes, commas and letters, so "T 555-0102" becomes "5550102"; a string
    // without digits gives an empty key.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') digits.push_back(c);
  }
  return digits;
}

std::optional<Destination> DestinationNamed(std::string_view name) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "tymnet") return Destination::kTymnet;
  if (lower == "telenet") return Destination::kTelenet;
  if (lower == "direct") return Destination::kDirect;
  if (lower == "busy") return Destination::kBusy;
  return std::nullopt;
}

const char* DestinationName(Destination d) {
  switch (d) {
    case Destination::kTymnet: return "tymnet";
    case Destination::kTelenet: return "telenet";
    case Destination::kDirect: return "direct";
    case Destination::kBusy: return "busy";
  }
  // Reached only by a value outside the enum; DestinationNamed does not accept "?" back.
  return "?";
}

}  // namespace qmhost
