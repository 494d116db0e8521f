// Packages for the bench programs that time quote tasks: an issue file of
// type S issues of stocks the service host knows, so that every line of
// quotes.dat is a real quote, and the task written into the block as
// `hub run --task LETTER --auto` writes it.
#ifndef QM_BENCH_QUOTE_PACKAGES_H_
#define QM_BENCH_QUOTE_PACKAGES_H_

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "hub/package.h"
#include "platform/dates.h"

namespace bench {

// Stocks of the host's market (its universe of known issues): each list
// cycles through them, so every line of quotes.dat is a real quote.
inline constexpr const char* kKnown[] = {
    "IBM",  "MSFT", "GE",  "XOM", "GM",   "AA",  "MMM", "BA",  "CAT", "CVX",  "KO",  "DD",
    "DIS",  "HD",   "HON", "INTC", "JNJ", "JPM", "MCD", "MRK", "PG",  "T",    "VZ",  "WMT",
    "AXP",  "CSCO", "AAPL", "UNH", "GS",  "NKE", "UNP", "CSX", "NSC", "FDX",  "UPS", "DAL",
    "UAL",  "LUV",  "AMR", "JBHT", "AEP", "ED",  "D",   "DUK", "EIX", "EXC",  "FE",  "NEE",
};

// Makes root/pkgCOUNT, a package whose issue file holds count type S issues of known stocks.
inline std::string MakeQuotePackage(const std::string& root, int count) {
  std::string error;
  const std::string dir = root + "/pkg" + std::to_string(count);
  if (hub::InitPackage(dir, /*force=*/true, qm::DateToDay(hub::TodayText()), error) !=
      hub::InitResult::kCreated) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    std::exit(2);
  }
  std::string records;
  constexpr size_t kKnownCount = sizeof kKnown / sizeof kKnown[0];
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Q%05d", i);
    records += hub::IssueRecordFor(hub::SampleIssue{'S', name, false, kKnown[i % kKnownCount]});
  }
  std::ofstream(dir + "/" + hub::kIssueFileName, std::ios::binary | std::ios::trunc) << records;
  return dir;
}

inline void WriteQuoteTask(const std::string& dir, const std::string& letter) {
  hub::Task task;
  task.letter = letter;
  task.date = hub::TodayText();
  task.automated = true;
  std::string error;
  if (!hub::WriteTask(dir, task, error)) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    std::exit(2);
  }
}

}  // namespace bench

#endif  // QM_BENCH_QUOTE_PACKAGES_H_
