/*
 * Maps each call failure to fixed words; the strings are literals, so callers may keep the pointer
 * and must not free it.
 */
#include "line/call_failure.h"

namespace qm {

const char* CallFailureText(CallFailure failure) {
  switch (failure) {
    case CallFailure::kNone: return "";
    case CallFailure::kBusy: return "busy";
    case CallFailure::kNoCarrier: return "no carrier";
    case CallFailure::kNoAnswer: return "no answer";
    case CallFailure::kNetworkSilent: return "no answer from the network";
    case CallFailure::kNetworkRefused: return "network refused";
    case CallFailure::kServiceSilent: return "no answer from the service";
    case CallFailure::kPasswordRefused: return "password not accepted";
    case CallFailure::kCarrierLost: return "carrier lost during the logon";
    case CallFailure::kEsc: return "<Esc> pressed";
  }
  // Reached only by a value outside the enumerators, which the int8_t underlying type can hold.
  return "";
}

}  // namespace qm
