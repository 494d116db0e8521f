// Test support for the retrieval tasks: the service played from replies the
// tests write by hand on the fake platform's line, and service pages laid out
// at the columns the readers use. Header only; used by the tests of every
// task that talks to the service.
#ifndef QM_LINE_SCRIPTED_SERVICE_H_
#define QM_LINE_SCRIPTED_SERVICE_H_

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "line/wait.h"
#include "platform/fake_platform.h"

namespace qm {
namespace testing_service {

inline constexpr char kMark = kEndOfPage[0];

// A page line: each text starts at its column (from 1), blanks between.
inline std::string Cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    if (line.size() < static_cast<size_t>(col - 1)) line.resize(static_cast<size_t>(col - 1), ' ');
    line += text;
  }
  return line;
}

// Lines joined by CR, each ended by one, then the end-of-page mark.
inline std::string Page(const std::vector<std::string>& lines) {
  std::string page;
  for (const std::string& l : lines) page += l + "\r";
  return page + kMark;
}
inline std::string Page(std::initializer_list<std::string> lines) {
  return Page(std::vector<std::string>(lines));
}

// How the service answers one request.
struct Answer {
  std::string text;        // what arrives; empty: nothing (the wait times out)
  bool drop_carrier = false;  // the line dies instead
  double delay = 0.5;
  // Further texts that follow unasked, each gap seconds after the one before
  // (a report the service scrolls).
  std::vector<std::string> more = {};
  double gap = 1;
};

// The service for the tests: every text sent (a request and its CR) gets the
// next answer queued for it; a request with no answer queued gets none.
class Service {
 public:
  void On(const std::string& request, std::string reply) {
    answers_[request].push_back(Answer{std::move(reply)});
  }
  void On(const std::string& request, Answer answer) {
    answers_[request].push_back(std::move(answer));
  }
  void Attach(FakePlatform& fake) {
    fake.peer = [this](FakePlatform& f, const std::string& text) {
      std::string request = text;
      if (!request.empty() && request.back() == '\r') request.pop_back();
      requests.push_back(request);
      auto it = answers_.find(request);
      if (it == answers_.end() || it->second.empty()) return;
      const Answer a = it->second.front();
      it->second.pop_front();
      if (a.drop_carrier)
        f.DropCarrier(a.delay);
      else if (!a.text.empty())
        f.Deliver(a.text, a.delay);
      for (size_t i = 0; i < a.more.size(); ++i)
        f.Deliver(a.more[i], a.delay + a.gap * static_cast<double>(i + 1));
    };
  }
  // Answers still queued, by request: none left means every one was asked.
  size_t Unused() const {
    size_t n = 0;
    for (const auto& [request, queue] : answers_) n += queue.size();
    return n;
  }
  std::vector<std::string> requests;  // every text sent, without its CR

 private:
  std::map<std::string, std::deque<Answer>> answers_;
};

}  // namespace testing_service
}  // namespace qm

#endif  // QM_LINE_SCRIPTED_SERVICE_H_
