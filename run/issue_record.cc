/*
 * Reads an issue record's named fields out of its bytes and writes them back over a copy of those
 * same bytes. The raw text travels with the record from decode to encode; a record built without
 * it gets blanks between its fields.
 */
#include "run/issue_record.h"

#include "platform/byte_fields.h"
#include "run/fixed_field.h"

namespace qm {

IssueRecord DecodeIssueRecord(std::string_view bytes) {
  IssueRecord rec;
  rec.raw = FixedField(bytes, kIssueRecordLength);
  const std::string& r = rec.raw;
  rec.name = r.substr(kRecordNameOffset, kRecordNameLength);
  rec.type = r[kRecordTypeOffset];
  rec.field_code = r[kRecordFieldCodeOffset];
  // Padding is blanks, not zeros: a number missing from a short record reads as 0x2020, or 8224.
  rec.first_day = GetInt16(r, kRecordFirstDayOffset);
  rec.last_day = GetInt16(r, kRecordLastDayOffset);
  rec.record_count = GetInt16(r, kRecordCountOffset);
  rec.period = r[kRecordPeriodOffset];
  rec.symbol = r.substr(kRecordSymbolOffset, kRecordSymbolLength);
  return rec;
}

std::string EncodeIssueRecord(const IssueRecord& rec) {
  std::string r = FixedField(rec.raw, kIssueRecordLength);
  // Replacing a field with text of exactly its own width keeps the later offsets valid.
  r.replace(kRecordNameOffset, kRecordNameLength, FixedField(rec.name, kRecordNameLength));
  r[kRecordTypeOffset] = rec.type;
  r[kRecordFieldCodeOffset] = rec.field_code;
  PutInt16(r, kRecordFirstDayOffset, rec.first_day);
  PutInt16(r, kRecordLastDayOffset, rec.last_day);
  PutInt16(r, kRecordCountOffset, rec.record_count);
  r[kRecordPeriodOffset] = rec.period;
  r.replace(kRecordSymbolOffset, kRecordSymbolLength, FixedField(rec.symbol, kRecordSymbolLength));
  return r;
}

}  // namespace qm
