// Test helpers for the quote task: the scripted service (line/
// scripted_service.h), one that keeps to the database it is in, issue
// entries, and a run logged on with a task ready.
#ifndef QM_QUOTES_QUOTE_TESTING_H_
#define QM_QUOTES_QUOTE_TESTING_H_

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "line/scripted_service.h"
#include "line/wait.h"
#include "platform/dates.h"
#include "platform/fake_platform.h"
#include "platform/files.h"
#include "quotes/quote_state.h"
#include "quotes/quotes_file.h"

namespace qm {
namespace testing_quotes {

using testing_service::Answer;
using testing_service::Cols;
using testing_service::kMark;
using testing_service::Page;
using testing_service::Service;

// A 20-byte IssueEntry: type letter, issue code (8), news flag, symbol (10).
inline std::string Entry(char type, const std::string& code, const std::string& symbol,
                         char news = ' ') {
  return EncodeIssueEntry(IssueEntry{type, code, news, symbol});
}

// The lines of a quotes.dat text, without their CR LF: the date line first,
// then the rest in order of text, since a resume writes a stopped run's
// index lines after the lines it adds.
inline std::vector<std::string> SortedQuoteLines(const std::string& quotes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < quotes.size();) {
    size_t end = quotes.find("\r\n", at);
    if (end == std::string::npos) end = quotes.size();
    lines.push_back(quotes.substr(at, end - at));
    at = end + 2;
  }
  if (!lines.empty()) std::sort(lines.begin() + 1, lines.end());
  return lines;
}

// A service that answers every request the same way each time it is asked,
// and only inside the database that takes its form, as a strict host does: a
// request made in another database gets that database's refusal (a page with
// neither a quote table nor a price mark).
class DatabaseService {
 public:
  // The page that entering database (its command, "//RQT") answers; an
  // entry answered with "ENTER" puts the service in it.
  void Database(const std::string& command, std::string page) {
    pages_[{"", command}] = std::move(page);
  }
  // The page that request gets inside database ("" for anywhere but
  // "//TICKVAULT", as the date and headline requests are).
  void On(const std::string& database, const std::string& request, std::string page) {
    pages_[{database, request}] = std::move(page);
  }
  void Attach(FakePlatform& fake) {
    fake.peer = [this](FakePlatform& f, const std::string& text) {
      std::string request = text;
      if (!request.empty() && request.back() == '\r') request.pop_back();
      requests.push_back(request);
      if (drop_at > 0 && static_cast<int>(requests.size()) == drop_at) {
        f.DropCarrier(0.5);
        return;
      }
      if (const auto entry = pages_.find({"", request});
          request.rfind("//", 0) == 0 && entry != pages_.end()) {
        database = entry->second.find("ENTER") != std::string::npos ||
                           entry->second.find("FOR DETAILS") != std::string::npos
                       ? request
                       : "";
        f.Deliver(entry->second, 0.5);
        return;
      }
      auto it = pages_.find({database, request});
      if (it == pages_.end() && database != "//TICKVAULT") it = pages_.find({"", request});
      const std::string made = it == pages_.end() && answer ? answer(database, request) : "";
      if (it != pages_.end()) {
        f.Deliver(it->second, 0.5);
      } else if (!made.empty()) {
        f.Deliver(made, 0.5);
      } else {
        ++refused;
        f.Deliver("INVALID REQUEST IN " + (database.empty() ? "QUERY" : database) + "\r\x1e", 0.5);
      }
    };
  }
  // Makes the page for a request that has no page of its own ("" for none),
  // given the database the service is in.
  std::function<std::string(const std::string& database, const std::string& request)> answer;
  std::string database;               // where the service is
  std::vector<std::string> requests;  // every text sent, without its CR
  int refused = 0;                    // requests made in the wrong database
  int drop_at = 0;                    // the carrier drops at this request (from 1)

 private:
  std::map<std::pair<std::string, std::string>, std::string> pages_;
};

// A run on the fake platform, logged on, with a task ready for one pass.
struct Session {
  Session() : run(fake, shared) {
    fake.OpenLine(LineSettings{});
    service.Attach(fake);
    shared.DataPath = "data/";
    task.handler = CommRetryHandler(run);
    task.letter = "C";
    task.quote_date = "12/22/26";
    task.quote_day = DateToDay("12/22/26");
    task.quote_date_digits = "20261222";
    // As after the task entered the current quotes.
    task.database = Database::kQuotes;
  }
  Session(const Session&) = delete;

  // Puts entries in IssueList, counts them, and makes them one batch.
  void List(std::initializer_list<std::string> entries) {
    shared.IssueList.assign(entries.begin(), entries.end());
    task.issue_count = static_cast<int32_t>(shared.IssueList.size());
    task.issues.assign(shared.IssueList.size(), IssueState::kPending);
    task.batch_start = 1;
    task.batch_size = task.issue_count;
  }
  void OpenQuotes() { OpenFile(fake, kChannelFile, "quotes.dat", FileMode::kOutput); }
  // quotes.dat as the task's next checkpoint leaves it.
  std::string Quotes() {
    if (IsOpen(fake, kChannelFile)) FlushQuotesLines(run, task);
    return fake.files["quotes.dat"];
  }

  FakePlatform fake;
  SharedBlock shared;
  qm::Run run;
  Service service;
  QuoteTask task;
};

class QuoteTaskTest : public ::testing::Test {
 protected:
  Session s;
  FakePlatform& fake = s.fake;
  SharedBlock& shared = s.shared;
  qm::Run& run = s.run;
  Service& service = s.service;
  QuoteTask& task = s.task;
  std::string Quotes() { return s.Quotes(); }
};

}  // namespace testing_quotes
}  // namespace qm

#endif  // QM_QUOTES_QUOTE_TESTING_H_
