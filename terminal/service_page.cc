#include "terminal/service_page.h"

#include <algorithm>
#include <string>

#include "line/wait.h"
#include "platform/errors.h"
#include "platform/library.h"
#include "platform/screen.h"

namespace qm {

namespace {

constexpr size_t kNone = std::string::npos;
// A cut page ends at a line end found no earlier than this many characters
// before the limit, and a line that runs this far past the limit without one
// is cut at the limit: the service's lines are at most 80 characters.
constexpr size_t kCutMargin = 80;
// While a key waits that the reader leaves for the caller, Idle would wake
// for it at once; the quiet line is then watched in slices this long.
constexpr double kHeldKeySlice = 0.1;

// Adds text to page. When the page ends inside it, pending gets what follows
// the end and the result is true. shown gets how much of text, from its
// start, belongs on this page's screen.
bool AddToPage(std::string& page, std::string_view text, std::string_view marker,
               int16_t page_limit, int16_t mode, std::string& pending, size_t& shown) {
  if (!marker.empty()) {
    if (const size_t at = text.find(marker); at != kNone) {
      page.append(text.substr(0, at + 1));
      pending.assign(text.substr(at + 1));
      shown = at;
      return true;
    }
  }
  const size_t old_size = page.size();
  page.append(text);
  size_t end = kNone;   // where this page's text stops
  size_t next = kNone;  // where the next page's text begins
  if (mode == kPagesByDocument) {
    // Only an end that reaches into the new text can be new: the page was
    // searched before text was added.
    const size_t back = kDocumentPageEnd.size() - 1;
    const size_t from = old_size > back ? old_size - back : 0;
    if (const size_t at = page.find(kDocumentPageEnd, from); at != kNone) {
      end = at;
      next = at + back;
    }
  }
  // The limit holds in document mode too: a document that never brings its
  // blank lines must not grow one page without bound.
  const size_t limit = page_limit > 0 ? static_cast<size_t>(page_limit) : 0;
  if (end == kNone && page.size() > limit) {
    const size_t from = limit > kCutMargin ? limit - kCutMargin - 1 : 0;
    if (const size_t cr = page.find('\r', from); cr != kNone) {
      end = cr;
      next = cr + 1;
    } else if (page.size() > limit + kCutMargin) {
      end = limit;
      next = limit;
    }
  }
  if (end == kNone) {
    shown = text.size();
    return false;
  }
  pending = page.substr(next);
  page.resize(end);
  page += kEndOfPage;
  shown = next > old_size ? std::min(next - old_size, text.size()) : 0;
  return true;
}

void ShowText(Platform& p, std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', ' ');
  Print(p.screen, out);
}

void Send(Run& run, const Handler& handler, const std::string& bytes) {
  RunStep(run.p.errors, handler, [&] { run.p.LineSend(bytes); });
}

}  // namespace

void ReadServicePage(Run& run, double time_out, std::string_view marker, int16_t& status,
                     std::string& page, int16_t page_limit, std::string& pending, int16_t mode) {
  Platform& p = run.p;
  const Handler handler = CommRetryHandler(run);
  size_t shown = 0;

  // What followed the previous page begins this one; it was not shown yet.
  std::string carried;
  carried.swap(pending);
  page.clear();
  const bool whole = AddToPage(page, carried, kEndOfPage, page_limit, mode, pending, shown);
  ShowText(p, std::string_view(carried).substr(0, shown));
  if (whole) {
    status = kPageDone;
    return;
  }

  status = 0;
  double start = p.Clock();
  std::string key = p.ReadKey();
  if (key == kCtrlX) Send(run, handler, kCtrlX);
  bool key_held = false;
  while (status == 0 && ElapsedSince(p, start) < time_out) {
    while (key != kEsc && status == 0 && LineHasBytes(run, handler)) {
      const std::string chunk = ReadWaiting(run, handler);
      if (AddToPage(page, chunk, marker, page_limit, mode, pending, shown)) {
        Send(run, handler, kXoff);
        status = kPageDone;
      }
      ShowText(p, std::string_view(chunk).substr(0, shown));
      // A service that keeps sending never lets the reader idle, where the
      // screen is otherwise brought up to date.
      p.Present();
      key = p.ReadKey();
      key_held = false;
      if (key == kCtrlX) Send(run, handler, kCtrlX);
      start = p.Clock();
    }
    if (status == 0 && key == kEsc) status = kPageEsc;
    if (status != 0) break;

    const double left = time_out - ElapsedSince(p, start);
    if (left <= 0) break;
    p.Present();
    if (key_held) {
      p.Idle(std::min(left, kHeldKeySlice), Wake::kTimeOnly);
    } else {
      p.Idle(left, Wake::kOnInput);
      // Woken early with nothing on the line: a key waits, which this
      // reader does not read while the line is quiet.
      if (!LineHasBytes(run, handler) && ElapsedSince(p, start) < time_out) key_held = true;
    }
  }
  if (status == 0) status = kPageTimeOut;
}

}  // namespace qm
