// The reader of a --data-dir price file: any text is refused with a line
// and what is wrong, or read into days a database can serve: at least one,
// each a trading day, oldest first and each once, every price above 0, the
// open and the close within the day's low and high, the decimals 2 to 4.
// The first byte chooses the issue's kind (a fund reads one price a day),
// the rest is the file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/market/market_days.h"
#include "host/market/price_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr qmhost::IssueClass kKinds[] = {qmhost::IssueClass::kStock, qmhost::IssueClass::kFund,
                                           qmhost::IssueClass::kFuture, qmhost::IssueClass::kIndex};
  const qmhost::IssueClass kind = kKinds[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  qmhost::PriceFile file;
  std::string summary, what;
  std::vector<std::string> warnings;
  int line = 0;
  if (!qmhost::ReadPriceText(text, kind, 0, file, summary, warnings, line, what)) {
    FUZZ_CHECK(!what.empty());
    FUZZ_CHECK(line >= 1);
    return 0;
  }
  FUZZ_CHECK(!file.bars.empty());
  FUZZ_CHECK(!summary.empty());
  FUZZ_CHECK(file.decimals >= 2 && file.decimals <= 4);
  for (size_t i = 0; i < file.bars.size(); ++i) {
    const qmhost::Bar& b = file.bars[i];
    FUZZ_CHECK(qmhost::IsMarketDay(b.day));
    if (i > 0) FUZZ_CHECK(file.bars[i - 1].day < b.day);
    FUZZ_CHECK(b.close > 0 && b.low > 0);
    FUZZ_CHECK(b.low <= b.open && b.open <= b.high);
    FUZZ_CHECK(b.low <= b.close && b.close <= b.high);
    FUZZ_CHECK(b.volume >= 0 && b.open_interest >= 0);
    if (kind == qmhost::IssueClass::kFund) FUZZ_CHECK(b.open == b.close && b.high == b.close);
  }
  return 0;
}
