// The history task's record: TaskRecord as the menu program writes it for
// the letters "N" and "s", and as lastupdt.dat keeps it between runs. The
// first two characters are the menu program's; from the third on it holds
// 9-byte HistoryEntrys, one per issue and range to fetch, which the task
// moves on in place as it works. hub builds it; the history task reads it.
#ifndef QM_HISTORY_HISTORY_ENTRY_H_
#define QM_HISTORY_HISTORY_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

inline constexpr size_t kHistoryHeadLength = 2;
inline constexpr size_t kHistoryEntryLength = 9;

// The state letter of a finished entry, and of one the quote-history
// database could not serve this run (turned back into "S" when saved).
inline constexpr char kEntryFinished = ' ';
inline constexpr char kEntryUnavailable = 's';

// Marker bytes: 1 to kMaxPageMarker hold the PageCount to continue the
// quote-history requests with (a year since 1900 for a monthly entry).
inline constexpr uint8_t kMarkerNone = 0;
inline constexpr uint8_t kMaxPageMarker = 250;
inline constexpr uint8_t kMarkerFuturesPart = 254;   // futures delivered part of the range
inline constexpr uint8_t kMarkerNoEarlier = 255;     // quote history has no earlier page,
                                                     // or TICKVAULT delivered dated lines

// Bytes (from 0): 0 period letter, 1 state letter, 2-3 IssueRecord number,
// 4-5 from day, 6-7 to day, 8 marker; integers 16-bit little-endian.
struct HistoryEntry {
  char period = 'D';      // D, W or M
  char state = ' ';       // the type letter while pending
  int16_t record_number = 0;  // in the IssueFile, from 1
  int16_t from_day = 0;
  int16_t to_day = 0;
  uint8_t marker = kMarkerNone;
};

std::string EncodeHistoryEntry(const HistoryEntry& entry);
// An entry from its bytes; a shorter text reads as if zero-padded.
HistoryEntry DecodeHistoryEntry(std::string_view bytes);

// Entries in a task record (a cut-off entry at the end does not count).
size_t HistoryEntryCount(std::string_view record);
// Entry k (from 0) of record; k must be below HistoryEntryCount.
HistoryEntry EntryAt(std::string_view record, size_t k);
void PutEntry(std::string& record, size_t k, const HistoryEntry& entry);

// The record as lastupdt.dat keeps it: state letters "s" turned back into
// "S", so that the next run asks the quote-history database again.
std::string RecordToSave(std::string_view record);
// Entry k of saved (a record as RecordToSave gives it, as long as record)
// brought up to the same entry of record.
void SaveEntry(std::string& saved, std::string_view record, size_t k);

}  // namespace qm

#endif  // QM_HISTORY_HISTORY_ENTRY_H_
