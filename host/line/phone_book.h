// The numbers the host's modem can reach and what answers at each: Tymnet,
// Telenet, the service's own direct line, or a line that is always busy.
// Numbers are kept as the digits dialled, without blanks, dashes, pauses or
// dial modifiers.
#ifndef QM_HOST_PHONE_BOOK_H_
#define QM_HOST_PHONE_BOOK_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qmhost {

enum class Destination : int8_t { kTymnet, kTelenet, kDirect, kBusy };

using PhoneBook = std::map<std::string, Destination>;

// 5550101 Tymnet, 5550102 Telenet, 5550103 the direct line, 5550199 busy.
PhoneBook DefaultPhoneBook();

// The digits of a dial string as a modem dials them: 0-9, "*" and "#" are
// kept; blanks, dashes, parentheses, pauses (","), "W", "@", "!", and the
// modifiers "T" and "P" are dropped, as is anything else a modem ignores.
std::string DialledDigits(std::string_view dial_string);

// "tymnet", "telenet", "direct" or "busy" (any case) as a Destination.
std::optional<Destination> DestinationNamed(std::string_view name);

// The lower-case name of a destination.
const char* DestinationName(Destination d);

}  // namespace qmhost

#endif  // QM_HOST_PHONE_BOOK_H_
