/*
 * Simulates the machine in memory on one counter of seconds, elapsed, against which keys, line
 * traffic and the stop signal are timed. Idle picks how far to move, Advance moves the counter,
 * and Collect then shifts what has fallen due from arrivals_ into received_, which LineRead
 * empties. LineSend closes the circle: sent text fires scripted rules or the peer, whose answers
 * go back into arrivals_ through Deliver. File calls turn a handle into a path and work on the
 * strings in files, while synced holds what a power loss would leave. Chosen failures are thrown
 * as PlatformError.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/line_trace.h"

namespace qm {

namespace {

// As the real platform names a failed file: its path and the reason.
PlatformError FileFault(int16_t code, const std::string& path) {
  return PlatformError{code, path + ": " + ErrorName(code)};
}

}  // namespace

FakePlatform::FakePlatform() = default;

// Row and column count from 1 but the cell arrays from 0. Columns past the right edge are left
// out, so count may be larger than the rest of the row.
std::string FakePlatform::Text(int row, int col, int count) const {
  std::string out;
  for (int c = col; c < col + count && c <= kScreenCols; ++c)
    out += static_cast<char>(screen.cells[row - 1][c - 1].ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void FakePlatform::Advance(double seconds) {
  double target = elapsed + std::max(0.0, seconds);
  // A wait for a sliver of time must still move the clock that the program
  // reads (seconds since midnight, in which a sliver can be lost), or a wait
  // that ends "when the time is up" would never end: it moves to the next
  // reading the clock can show.
  if (seconds > 0 && ClockAt(target) == ClockAt(elapsed)) {
    // At 36012.18 neighbouring doubles lie about 7.3e-12 apart, so adding 1e-12 changes nothing
    // and the first value steps to the next double. The second keeps target above elapsed even if
    // subtracting day_start rounds the step away.
    target = std::max(std::nextafter(day_start + elapsed, INFINITY) - day_start,
                      std::nextafter(elapsed, INFINITY));
  }
  // A peer on this clock acts at each of its own moments on the way, as it
  // would while the program sleeps.
  for (int step = 0; peer_due && step < 1000000; ++step) {
    // Only moments strictly between now and target are stepped to; one that falls exactly on
    // target is served by the last Collect. The step bound ends the loop for a peer that keeps
    // naming new moments.
    const double due = peer_due(*this);
    if (!(due > elapsed && due < target)) break;
    elapsed = due;
    if (elapsed > time_limit) break;
    Collect();
  }
  elapsed = std::max(elapsed, target);
  if (elapsed > time_limit) throw std::runtime_error("fake clock ran past its limit: a wait never ended");
  Collect();
}

void FakePlatform::PressKey(const std::string& key, double at) {
  // Keys stay in the order of the calls, and reading looks at the front one alone, so they must be
  // scripted in order of time: a key due at 9 holds back one due at 5 queued behind it.
  keys.emplace_back(at < 0 ? elapsed : at, key);
}

void FakePlatform::PressKeys(const std::string& chars, double at) {
  for (char c : chars) PressKey(std::string(1, c), at);
}

void FakePlatform::StopBySignal(int sig, double at) {
  stop_signal_ = sig;
  stop_at_ = at < 0 ? elapsed : at;
}

std::string FakePlatform::ReadKey() {
  // A stop comes before the scripted keys, which stay in the queue unread.
  if (Stopping()) return kEsc;
  if (keys.empty() || keys.front().first > elapsed) return "";
  std::string key = keys.front().second;
  keys_taken.emplace_back(keys.front().first, elapsed);
  keys.pop_front();
  return key;
}

// Keys scripted for a later moment still count as input to come, so input ends only when the queue
// is empty, or at a stop.
bool FakePlatform::KeysEnded() { return Stopping() || (keys_end_when_used_up && keys.empty()); }

int FakePlatform::StopSignal() { return Stopping() ? stop_signal_ : 0; }

// Wraps at midnight: from a day_start of 36000, an elapsed time of 50400 reads as 0.
double FakePlatform::ClockAt(double at) const { return std::fmod(day_start + at, 86400.0); }

double FakePlatform::Clock() { return ClockAt(elapsed); }

std::string FakePlatform::TimeText() {
  const int s = static_cast<int>(Clock());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// The earliest moment at which something could happen, or infinity. An overdue peer is moved up to
// now, so that it never yields a moment in the past.
double FakePlatform::NextEvent() {
  double next = INFINITY;
  if (!arrivals_.empty()) next = arrivals_.front().at;
  if (!keys.empty()) next = std::min(next, keys.front().first);
  if (stop_signal_ != 0 && stop_at_ > elapsed) next = std::min(next, stop_at_);
  if (peer_due) next = std::min(next, std::max(elapsed, peer_due(*this)));
  return next;
}

void FakePlatform::Idle(double seconds, Wake wake) {
  // Brings in bytes that are already due, so that the test of received_ below sees them and the
  // wait returns at once.
  Collect();
  if (seconds < 0) seconds = 0;
  const double deadline = elapsed + seconds;
  // The stop's Esc waits to be read: the Idle at hand returns once.
  if (wake != Wake::kTimeOnly && Stopping() && !stop_told_) {
    stop_told_ = true;
    return;
  }
  if (wake == Wake::kOnInput) {
    if (!received_.empty() || (!keys.empty() && keys.front().first <= elapsed)) return;
    const double next = NextEvent();
    if (next <= deadline) {
      // With elapsed at 5, a wait of 10 and bytes due at 8, this moves 3 seconds; Advance collects
      // the bytes and the caller goes on at 8 instead of 15.
      Advance(std::max(0.0, next - elapsed));
      return;
    }
  } else if (wake == Wake::kOnKey) {
    // Line traffic does not end this kind of wait; bytes that arrive meanwhile gather in
    // received_.
    if (KeysEnded() || (!keys.empty() && keys.front().first <= elapsed)) return;
    if (!keys.empty() && keys.front().first <= deadline) {
      Advance(keys.front().first - elapsed);
      return;
    }
  }
  // deadline - elapsed can round to 0 for a sliver; Advance moves the clock.
  Advance(deadline > elapsed ? deadline - elapsed : seconds);
}

void FakePlatform::Collect() {
  // The peer acts first, so that what it delivers for this very moment is picked up by the loop
  // below.
  if (peer_run) peer_run(*this);
  while (!arrivals_.empty() && arrivals_.front().at <= elapsed) {
    Arrival a = std::move(arrivals_.front());
    arrivals_.erase(arrivals_.begin());
    // Whatever falls due while the line is closed is lost, not kept for the next opening.
    if (!line_open_) continue;
    if (a.carrier_drop) {
      // The notice is given once per connection: a second drop finds the carrier gone, and bytes
      // due after a drop are discarded.
      if (carrier_) received_ += "NO CARRIER\r\n";
      carrier_ = false;
    } else if (carrier_) {
      received_ += a.bytes;
    }
  }
}

void FakePlatform::Reply(const std::string& trigger, const std::string& reply, double delay) {
  rules_.push_back(Rule{trigger, reply, delay});
}

void FakePlatform::Deliver(const std::string& bytes, double delay) {
  Arrival a{elapsed + std::max(0.0, delay), bytes, false};
  // upper_bound places the arrival behind those due at the same moment, so bytes delivered first
  // are received first. Even with no delay they wait in arrivals_ until the next Collect.
  auto it = std::upper_bound(arrivals_.begin(), arrivals_.end(), a.at,
                             [](double t, const Arrival& x) { return t < x.at; });
  arrivals_.insert(it, std::move(a));
}

void FakePlatform::DropCarrier(double delay) {
  Arrival a{elapsed + std::max(0.0, delay), "", true};
  // Bytes already scheduled for the same moment stay ahead of the drop and are still received.
  auto it = std::upper_bound(arrivals_.begin(), arrivals_.end(), a.at,
                             [](double t, const Arrival& x) { return t < x.at; });
  arrivals_.insert(it, std::move(a));
}

void FakePlatform::OpenLine(const LineSettings& settings) {
  if (open_fails) throw PlatformError{kErrDeviceUnavailable, "fake line cannot be opened"};
  if (line_open_) throw PlatformError{kErrFileAlreadyOpen, "line already open"};
  line_settings = settings;
  line_open_ = true;
  // Opening again after a drop restores the carrier; without this, sends on the new connection
  // would go on failing.
  carrier_ = true;
  ++line_opens;
  if (trace != nullptr) trace->Opened("port " + std::to_string(settings.port) + " (fake line)");
}

int32_t FakePlatform::LineWaiting() {
  Collect();
  return static_cast<int32_t>(received_.size());
}

std::string FakePlatform::LineRead() {
  // Fails before received_ is touched, so a repeated read still gets the same bytes.
  if (read_failures > 0) {
    --read_failures;
    throw PlatformError{kErrDeviceIO, "fake read failure"};
  }
  Collect();
  std::string out;
  out.swap(received_);
  // Clears the top bit of each byte: 0xC1 becomes 0x41, the letter A.
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
  if (trace != nullptr) trace->Received(out);
  return out;
}

void FakePlatform::LineSend(std::string_view bytes) {
  // Both failures come before anything is recorded, so a failed send neither shows in sent nor
  // fires a rule, and the caller can repeat it.
  if (!line_open_ || !carrier_) throw PlatformError{kErrDeviceIO, "line is not connected"};
  if (send_failures > 0) {
    --send_failures;
    throw PlatformError{kErrDeviceIO, "fake send failure"};
  }
  const std::string text(bytes);
  if (trace != nullptr) trace->Sent(text);
  sent += text;
  sends.emplace_back(elapsed, text);
  unmatched_sent_ += text;
  while (!rules_.empty()) {
    const size_t at = unmatched_sent_.find(rules_.front().trigger);
    if (at == std::string::npos) break;
    // Drops the text up to and including the trigger, so that no later rule matches it again. With
    // triggers "ab" and "cd", sending "abcd" fires both at once, while "xa" followed by "b" fires
    // the first on the second send.
    unmatched_sent_.erase(0, at + rules_.front().trigger.size());
    Deliver(rules_.front().reply, rules_.front().delay);
    rules_.pop_front();
  }
  if (peer) peer(*this, text);
}

void FakePlatform::CloseLine() {
  if (!line_open_) return;
  line_open_ = false;
  // Unread bytes go with the connection, but scheduled arrivals and unfired rules stay and can
  // still take effect once the line is opened again.
  received_.clear();
  ++line_closes;
  if (trace != nullptr) trace->Closed();
}

const std::string& FakePlatform::PathOf(int handle) const {
  auto it = handles_.find(handle);
  if (it == handles_.end()) throw PlatformError{kErrBadFileNumber, "fake handle"};
  return it->second;
}

int FakePlatform::FileOpen(const std::string& path, FileAccess access) {
  // The hook runs before any change, here and in the other file calls, so a test that throws from
  // it leaves the file as it was.
  if (on_file_op) on_file_op("open", path);
  if (auto it = open_errors.find(path); it != open_errors.end())
    throw FileFault(it->second, path);
  if (access == FileAccess::kRead && files.count(path) == 0)
    throw FileFault(kErrFileNotFound, path);
  // Only the content is cleared; synced keeps the old copy, which LosePower would bring back.
  if (access == FileAccess::kWrite) files[path].clear();
  files[path];  // created when missing
  handles_[next_handle_] = path;
  // Numbers are not used twice, so a handle kept after its close fails in PathOf instead of
  // reaching another file.
  return next_handle_++;
}

std::string FakePlatform::FileReadAt(int handle, int64_t pos, size_t len) {
  const std::string& data = files[PathOf(handle)];
  if (pos < 0 || pos >= static_cast<int64_t>(data.size())) return "";
  // A read across the end comes back short: 8 bytes wanted at 6 of a 10-byte file give 4.
  return data.substr(static_cast<size_t>(pos), len);
}

void FakePlatform::FileWriteAt(int handle, int64_t pos, std::string_view bytes) {
  const std::string& path = PathOf(handle);
  if (on_file_op) on_file_op("write", path);
  if (auto it = write_errors.find(path); it != write_errors.end())
    throw FileFault(it->second, path);
  std::string& data = files[path];
  const int64_t end = pos + static_cast<int64_t>(bytes.size());
  // Only bytes past the present end use up disk space: 8 bytes written at 6 of a 10-byte file end
  // at 14, a growth of 4.
  const int64_t growth = std::max<int64_t>(0, end - static_cast<int64_t>(data.size()));
  if (disk_free >= 0 && growth > disk_free) {
    if (partial_writes) {
      // The bytes over old ones, and as many new ones as there is room for.
      const int64_t fits = end - growth + disk_free - pos;
      // In that example with disk_free at 1, fits is 14 - 4 + 1 - 6 = 5: four bytes over old ones
      // and one new. It is 0 or less when a gap before pos alone takes up the room, and then
      // nothing is written.
      if (fits > 0) {
        const size_t n = static_cast<size_t>(fits);
        if (data.size() < static_cast<size_t>(pos) + n) data.resize(static_cast<size_t>(pos) + n, '\0');
        data.replace(static_cast<size_t>(pos), n, bytes.substr(0, n));
      }
      disk_free = 0;
    }
    throw FileFault(kErrDiskFull, path);
  }
  if (disk_free >= 0) disk_free -= growth;
  // A write that starts past the end leaves zero bytes in the gap.
  if (static_cast<int64_t>(data.size()) < end) data.resize(static_cast<size_t>(end), '\0');
  data.replace(static_cast<size_t>(pos), bytes.size(), bytes);
}

int64_t FakePlatform::FileSize(int handle) { return static_cast<int64_t>(files[PathOf(handle)].size()); }

void FakePlatform::FileClose(int handle) { handles_.erase(handle); }

void FakePlatform::FileRemove(const std::string& path) {
  if (on_file_op) on_file_op("remove", path);
  if (auto it = open_errors.find(path); it != open_errors.end())
    throw FileFault(it->second, path);
  if (files.erase(path) == 0) throw FileFault(kErrFileNotFound, path);
  // Without this, LosePower would bring the removed file back.
  synced.erase(path);
}

void FakePlatform::FileTruncate(int handle, int64_t length) {
  const std::string& path = PathOf(handle);
  if (on_file_op) on_file_op("truncate", path);
  if (auto it = write_errors.find(path); it != write_errors.end())
    throw FileFault(it->second, path);
  std::string& data = files[path];
  const int64_t growth = std::max<int64_t>(0, length - static_cast<int64_t>(data.size()));
  if (disk_free >= 0) {
    if (growth > disk_free) throw FileFault(kErrDiskFull, path);
    disk_free -= growth;
  }
  if (disk_free >= 0 && length < static_cast<int64_t>(data.size()))
    disk_free += static_cast<int64_t>(data.size()) - length;
  data.resize(static_cast<size_t>(std::max<int64_t>(0, length)), '\0');
}

void FakePlatform::FileSync(int handle) {
  const std::string& path = PathOf(handle);
  if (on_file_op) on_file_op("sync", path);
  ++syncs;
  // Copies the whole content, so later writes to the file do not reach the copy until the next
  // sync.
  synced[path] = files[path];
}

void FakePlatform::LosePower(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (auto it = synced.find(path); it != synced.end())
      files[path] = it->second;
    else
      files.erase(path);
  }
}

void FakePlatform::FileRename(const std::string& from, const std::string& to) {
  // The hook and the chosen error go by the new name, not the old. Open handles hold a path, so
  // one opened on from does not follow the file.
  if (on_file_op) on_file_op("rename", to);
  if (auto it = open_errors.find(to); it != open_errors.end()) throw PlatformError{it->second, to};
  auto it = files.find(from);
  if (it == files.end()) throw PlatformError{kErrFileNotFound, from};
  std::string data = std::move(it->second);
  files.erase(it);
  files[to] = std::move(data);
  // A file renamed before it was synced may be left empty.
  if (auto was = synced.find(from); was != synced.end()) {
    synced[to] = std::move(was->second);
    synced.erase(was);
  } else {
    // This also discards what was synced under the new name before, so after LosePower the file is
    // there but empty.
    synced[to].clear();
  }
}

Lock FakePlatform::TakeLock(const std::string& path, int32_t& holder) {
  holder = 0;
  if (on_file_op) on_file_op("lock", path);
  if (auto it = open_errors.find(path); it != open_errors.end()) throw PlatformError{it->second, path};
  if (!locks.empty()) {
    // One lock is held at a time. Taking the same path again succeeds without a second entry, and
    // this comes before lock_holder is looked at, so a holder set later does not take away a lock
    // already held.
    if (locks.front() == path) return Lock::kTaken;
    throw PlatformError{kErrFileAlreadyOpen, path + ": the platform holds " + locks.front()};
  }
  if (lock_holder != 0) {
    holder = lock_holder;
    return Lock::kHeld;
  }
  locks.push_back(path);
  return Lock::kTaken;
}

}  // namespace qm
