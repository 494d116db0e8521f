// What one step of a dialogue hands back to the layer below it: the bytes for
// the caller, whether the far end ended the call, and notes on the dialogue's
// state for the --verbose log. Every layer (service, network, modem) writes
// into the same Outbox, so the caller sees their texts in the order made.
#ifndef QM_HOST_OUTBOX_H_
#define QM_HOST_OUTBOX_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmhost {

struct Outbox {
  std::string bytes;               // for the caller, in order
  bool call_ended = false;         // the far end cleared the call
  std::vector<std::string> notes;  // dialogue states; never a password
};

// Appends text for the caller.
inline void Put(Outbox& out, std::string_view text) { out.bytes.append(text); }

// Records a dialogue state for the log.
inline void Note(Outbox& out, std::string note) { out.notes.push_back(std::move(note)); }

// The service's end-of-page mark.
inline constexpr char kEndOfPage = 30;

}  // namespace qmhost

#endif  // QM_HOST_OUTBOX_H_
