/*
 * Turns history entries into their nine bytes and back, and reads or replaces them in place inside
 * a task record by entry number. Entry k starts at byte 2 + 9k, so entry 1 starts at byte 11. The
 * saved form of a record differs from the working one in the state letter alone.
 */
#include "history/history_entry.h"

#include "platform/byte_fields.h"

namespace qm {

std::string EncodeHistoryEntry(const HistoryEntry& e) {
  std::string b(kHistoryEntryLength, '\0');
  b[0] = e.period;
  b[1] = e.state;
  PutInt16(b, 2, e.record_number);
  PutInt16(b, 4, e.from_day);
  PutInt16(b, 6, e.to_day);
  b[8] = static_cast<char>(e.marker);
  return b;
}

HistoryEntry DecodeHistoryEntry(std::string_view bytes) {
  std::string b(bytes.substr(0, kHistoryEntryLength));
  b.resize(kHistoryEntryLength, '\0');
  HistoryEntry e;
  e.period = b[0];
  e.state = b[1];
  e.record_number = GetInt16(b, 2);
  e.from_day = GetInt16(b, 4);
  e.to_day = GetInt16(b, 6);
  e.marker = static_cast<uint8_t>(b[8]);
  return e;
}

size_t HistoryEntryCount(std::string_view record) {
  // Without this check the unsigned subtraction would wrap and give a huge count. A record of 25
  // bytes holds (25 - 2) / 9 = 2 entries, the last 5 bytes being ignored.
  if (record.size() < kHistoryHeadLength) return 0;
  return (record.size() - kHistoryHeadLength) / kHistoryEntryLength;
}

HistoryEntry EntryAt(std::string_view record, size_t k) {
  return DecodeHistoryEntry(record.substr(kHistoryHeadLength + k * kHistoryEntryLength,
                                          kHistoryEntryLength));
}

void PutEntry(std::string& record, size_t k, const HistoryEntry& entry) {
  // The encoded entry is always nine bytes, so the entries after it keep their places.
  record.replace(kHistoryHeadLength + k * kHistoryEntryLength, kHistoryEntryLength,
                 EncodeHistoryEntry(entry));
}

namespace {

char SavedState(char state) { return state == kEntryUnavailable ? 'S' : state; }

}  // namespace

std::string RecordToSave(std::string_view record) {
  std::string out(record);
  const size_t count = HistoryEntryCount(out);
  for (size_t k = 0; k < count; ++k) {
    // The state letter is the entry's second byte, hence the 1 added.
    char& state = out[kHistoryHeadLength + k * kHistoryEntryLength + 1];
    state = SavedState(state);
  }
  return out;
}

void SaveEntry(std::string& saved, std::string_view record, size_t k) {
  const size_t at = kHistoryHeadLength + k * kHistoryEntryLength;
  saved.replace(at, kHistoryEntryLength, record.substr(at, kHistoryEntryLength));
  // The copy may have brought "s" back in, so the letter is turned after it.
  saved[at + 1] = SavedState(saved[at + 1]);
}

}  // namespace qm
