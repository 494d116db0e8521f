#include "platform/library.h"

#include <cctype>

namespace qm {

namespace {

// Long enough that an idle keyboard costs nothing; Idle returns on a key.
constexpr double kKeyWaitSlice = 3600;

}  // namespace

void Pause(Platform& p, double seconds) {
  const double start = p.Clock();
  p.Present();
  for (;;) {
    const double left = seconds - ElapsedSince(p, start);
    if (left <= 0) return;
    p.Idle(left, Wake::kTimeOnly);
  }
}

std::string WaitKey(Platform& p) {
  DumpScreen(p);
  for (;;) {
    std::string key = p.ReadKey();
    if (!key.empty()) return key;
    if (p.KeysEnded()) return kEsc;
    p.Present();
    p.Idle(kKeyWaitSlice, Wake::kOnKey);
  }
}

std::string AskChoice(Platform& p, const std::string& a, const std::string& b) {
  auto same = [](const std::string& key, const std::string& letter) {
    return key.size() == 1 && letter.size() == 1 &&
           std::toupper(static_cast<unsigned char>(key[0])) ==
               std::toupper(static_cast<unsigned char>(letter[0]));
  };
  DumpScreen(p);
  for (;;) {
    const std::string key = p.ReadKey();
    if (same(key, a)) return a;
    if (same(key, b)) return b;
    // Also after another key: a platform that is stopping gives Esc to
    // every read.
    if (p.KeysEnded()) return a;
    if (key.empty()) {
      p.Present();
      p.Idle(kKeyWaitSlice, Wake::kOnKey);
    }
  }
}

void EditField(Platform& p, int row, int col, int width, const std::string& initial,
               std::string& result, int16_t /*option1*/, int16_t option2, double time_limit,
               int max_length) {
  std::string text = initial.substr(0, max_length > 0 ? static_cast<size_t>(max_length) : 0);
  const bool masked = option2 == kFieldMasked;
  auto draw = [&] {
    std::string shown = masked ? std::string(text.size(), '*') : text;
    // A text longer than the field scrolls, keeping room for the cursor; one
    // that just fills it is shown whole, so a full password shows all its
    // stars.
    if (width > 0 && static_cast<int>(shown.size()) > width)
      shown = shown.substr(shown.size() - static_cast<size_t>(width - 1));
    const int cursor = col + static_cast<int>(shown.size());
    shown.resize(static_cast<size_t>(width > 0 ? width : 0), ' ');
    Locate(p.screen, row, col);
    Print(p.screen, shown);
    Locate(p.screen, row, cursor, true);
  };
  draw();
  DumpScreen(p);
  double last_key = p.Clock();
  for (;;) {
    const std::string key = p.ReadKey();
    if (key.empty()) {
      if (p.KeysEnded()) {
        result = kEsc;
        return;
      }
      double slice = kKeyWaitSlice;
      if (time_limit >= 0) {
        slice = time_limit - ElapsedSince(p, last_key);
        if (slice <= 0) {
          result.clear();
          return;
        }
      }
      p.Present();
      p.Idle(slice, Wake::kOnKey);
      continue;
    }
    last_key = p.Clock();
    if (key == kEsc || key == kAltSKey) {
      result = key;
      return;
    }
    if (key == "\r") {
      result = text;
      return;
    }
    if (key == "\b" || key == "\x7f") {
      if (!text.empty()) text.pop_back();
    } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 &&
               static_cast<int>(text.size()) < max_length) {
      text += key;
    }
    draw();
  }
}

void AlertUser(Platform& p, int16_t /*kind*/) { p.Tone(880, 4); }

}  // namespace qm
