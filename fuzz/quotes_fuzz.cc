// The quote task's page readers (current quotes, futures, averages,
// TICKVAULT, headlines), run as the whole task on pages made of the fuzzer's
// bytes: the task ends, writes quotes.dat and headline.dat as whole CR LF
// lines, a bounded number of them, and leaves a continuation record that
// reads, or none.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "line/wait.h"
#include "platform/fake_platform.h"
#include "quotes/quote_task.h"
#include "run/issue_entry.h"
#include "run/last_update.h"
#include "run/run.h"

namespace {

bool WholeLines(const std::string& text) {
  return text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
}

// Empty, "xx" and a message, or entries of a 10-character key and one of the
// note codes the quote task hands back; an "x" note's free text runs to its
// CR (a stop's message comes so, after the notes of the issues before it).
bool NotesForm(const std::string& notes) {
  if (notes.empty() || notes.rfind("xx", 0) == 0) return true;
  size_t at = 0;
  while (at < notes.size()) {
    if (notes.size() - at < 11) return false;
    const char code = notes[at + 10];
    if (code == 'x') {
      const size_t cr = notes.find('\r', at + 11);
      at = cr == std::string::npos ? notes.size() : cr + 1;
      continue;
    }
    if (std::string_view("CSptVHE!@#").find(code) == std::string_view::npos) return false;
    at += 11;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  qm::FakePlatform fake;
  fake.time_limit = 7 * 86400;
  qm::SharedBlock shared;
  shared.DataPath = "data/";
  shared.AutoRunCount = in.ConsumeBool() ? 1 : 0;
  qm::Run run(fake, shared);
  fake.OpenLine(qm::LineSettings{});

  static const qm::IssueEntry kKinds[] = {
      {'S', "IBM", 'n', "IBM"},     {'M', "FMAGX", ' ', "FMAGX"}, {'B', "ATT", ' ', "T8.75"},
      {'O', "IBMAP", ' ', "IBMAP"}, {'T', "TB10Y", ' ', "TB10Y"}, {'W', "XOM", 'n', "XOM"},
      {'V', "CRUDE", ' ', "CLF27    4"}, {'X', "DOWIND", ' ', "IND"}, {'X', "GOLD", ' ', "GCG27"},
      {'S', "GE", 'n', ""},          {'Q', "ODD", ' ', "ODD"},
  };
  const int count = in.ConsumeIntegralInRange<int>(0, 12);
  for (int k = 0; k < count; ++k) {
    const auto& kind = kKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)];
    shared.IssueList.push_back(qm::EncodeIssueEntry(kind));
  }
  const bool resume = in.ConsumeBool();
  shared.TaskRecord = std::string(resume ? "X" : "C") + "12/22/26" + std::to_string(count);

  // Every line the task sends is answered with the next page of the input.
  std::vector<std::string> pages;
  while (in.remaining_bytes() > 0 && pages.size() < 200)
    pages.push_back(in.ConsumeRandomLengthString(400) + std::string(qm::kEndOfPage));
  size_t next = 0;
  fake.peer = [&](qm::FakePlatform& f, const std::string& text) {
    if (text.find('\r') == std::string::npos || next >= pages.size()) return;
    f.Deliver(pages[next++], 0.5);
  };

  const qm::TaskResult result = qm::RunQuoteTask(run);
  FUZZ_CHECK(NotesForm(result.notes));
  const std::string& quotes = fake.files["quotes.dat"];
  FUZZ_CHECK(WholeLines(quotes));
  const size_t lines = static_cast<size_t>(std::count(quotes.begin(), quotes.end(), '\n'));
  // A type X issue gets every stored result that begins with its symbol, so
  // one symbol listed n times makes n lines n times over.
  const size_t n = static_cast<size_t>(count);
  FUZZ_CHECK(lines <= n * n + 2 * n + 1);
  FUZZ_CHECK(WholeLines(fake.files["headline.dat"]));
  if (auto it = fake.files.find("data/lastupdt.dat"); it != fake.files.end()) {
    qm::QuoteContinuation rest;
    FUZZ_CHECK(qm::DecodeQuoteContinuation(it->second, rest));
    FUZZ_CHECK(rest.entries.size() <= static_cast<size_t>(count));
  }
  return 0;
}
