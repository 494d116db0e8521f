// The 71-byte issue record of the package's issue file: one per issue the
// user follows, kept by the menu program and read and rewritten by the
// history task by record number. Only the fields named here are the
// program's; every other byte belongs to the menu program and is written back
// as it was read. Integers are 16-bit little-endian.
#ifndef QM_RUN_ISSUE_RECORD_H_
#define QM_RUN_ISSUE_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

inline constexpr size_t kIssueRecordLength = 71;

// Offsets (from 0) and widths of the program's fields.
inline constexpr size_t kRecordNameOffset = 0;  // 8, blank padded
inline constexpr size_t kRecordNameLength = 8;
inline constexpr size_t kRecordTypeOffset = 8;        // type letter
inline constexpr size_t kRecordFieldCodeOffset = 10;  // FieldCode "1"-"9"
inline constexpr size_t kRecordFirstDayOffset = 12;   // day of PriceRecord 1
inline constexpr size_t kRecordLastDayOffset = 14;    // day of the last PriceRecord
inline constexpr size_t kRecordCountOffset = 45;      // PriceRecords in the file
inline constexpr size_t kRecordPeriodOffset = 47;     // D, W or M
inline constexpr size_t kRecordSymbolOffset = 61;     // 10, blank padded
inline constexpr size_t kRecordSymbolLength = 10;

struct IssueRecord {
  std::string name;         // the issue's name; its file stem names the PriceFile
  char type = ' ';          // S, X, V, O, B, T, M or W
  char field_code = '4';    // which fields a PriceRecord holds
  int16_t first_day = 0;    // day number; 0 = none
  int16_t last_day = 0;
  int16_t record_count = 0;  // 0 = the PriceFile is empty or missing
  char period = 'D';
  std::string symbol;       // what the service knows the issue by
  // The record as read: the menu program's bytes between the fields above.
  std::string raw = std::string(kIssueRecordLength, ' ');
};

// The record in bytes; a shorter text is read as if blank-padded.
IssueRecord DecodeIssueRecord(std::string_view bytes);
// raw with the named fields written over it: kIssueRecordLength bytes.
std::string EncodeIssueRecord(const IssueRecord& record);

}  // namespace qm

#endif  // QM_RUN_ISSUE_RECORD_H_
