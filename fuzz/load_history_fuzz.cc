// LoadHistory on a price history file and an issue record made of the
// fuzzer's bytes: it ends, reads no more records than the file holds (a
// rewritten file's count may lead it on, but only as far as the file goes),
// puts every record it keeps in the row its day belongs to, inside the
// columns, and marks no row it did not fill.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/fake_platform.h"
#include "platform/price_history.h"
#include "run/issue_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const qm::IssueRecord rec =
      qm::DecodeIssueRecord(in.ConsumeBytesAsString(qm::kIssueRecordLength));
  const int16_t origin = in.ConsumeIntegralInRange<int16_t>(-10, 32767);
  const int16_t end = in.ConsumeIntegralInRange<int16_t>(origin, 32767);
  const char period = rec.period;
  const int32_t top = std::min<int32_t>(qm::ColumnTopFor(period, origin, end), 20000);
  const std::string file = in.ConsumeRemainingBytesAsString();

  qm::FakePlatform fake;
  fake.files["history/X.SQD"] = file;
  qm::HistoryColumns columns;
  columns.Size(top);
  const qm::LoadedHistory got =
      qm::LoadHistory(fake, "history/X.SQD", rec.field_code, period, rec.record_count, origin,
                      columns, rec.last_day);
  const int32_t length = qm::PriceRecordLength(rec.field_code);
  FUZZ_CHECK(length > 0);
  const int32_t in_file = static_cast<int32_t>(file.size() / static_cast<size_t>(length)) + 1;
  FUZZ_CHECK(got.read >= 0 && got.read <= in_file);
  FUZZ_CHECK(got.left_out >= 0 && got.left_out <= got.read);
  FUZZ_CHECK(columns.Top() == std::max<int32_t>(top, -1));
  for (int32_t row = 0; row <= columns.Top(); ++row) {
    if (!columns.stored[static_cast<size_t>(row)]) continue;
    const int16_t day = columns.day[static_cast<size_t>(row)];
    FUZZ_CHECK(day > 0);
    FUZZ_CHECK(qm::HistoryRow(period, day, origin) == row);
  }
  // The file is only read.
  FUZZ_CHECK(fake.files["history/X.SQD"] == file);
  return 0;
}
