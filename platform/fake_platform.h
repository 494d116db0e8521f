// The platform of the tests: a virtual clock on which every pause and
// time-out passes at once, keys scripted at moments of that clock, a line
// whose peer answers what is sent, an in-memory screen and an in-memory file
// system with switches that make opens and writes fail with a chosen code.
#ifndef QM_PLATFORM_FAKE_PLATFORM_H_
#define QM_PLATFORM_FAKE_PLATFORM_H_

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm {

class FakePlatform : public Platform {
 public:
  FakePlatform();

  // --- Clock. Clock() is (day_start + elapsed) modulo a day.
  double day_start = 36000;  // 10:00:00
  double elapsed = 0;        // virtual seconds since the fake was made
  std::string date = "12-22-2026";
  // A test that would wait longer than this in virtual time fails (throws
  // std::runtime_error) instead of hanging.
  double time_limit = 7 * 86400.0;
  void Advance(double seconds);

  // --- Keys, each due at a moment of elapsed time (now when at < 0).
  void PressKey(const std::string& key, double at = -1);
  void PressKeys(const std::string& chars, double at = -1);  // one key per char
  // Once the scripted keys are used up, report that key input has ended.
  bool keys_end_when_used_up = false;
  std::deque<std::pair<double, std::string>> keys;
  // Each key read, as (the moment it was due, the moment it was read): how
  // long the program left a key unread.
  std::vector<std::pair<double, double>> keys_taken;
  // A stop signal sig arrives at the moment at (now when at < 0): from then
  // on every key read gives Esc, key input has ended and StopSignal() is sig,
  // as on the real platform.
  void StopBySignal(int sig, double at = -1);

  // --- Line.
  // Called with each text the program sends; it may Deliver() replies.
  std::function<void(FakePlatform&, const std::string&)> peer;
  // When the accumulated sent text (since the previous fired rule) contains
  // trigger, reply arrives delay seconds later. Rules fire once, in order.
  void Reply(const std::string& trigger, const std::string& reply, double delay = 0);
  // Bytes that arrive delay seconds from now.
  void Deliver(const std::string& bytes, double delay = 0);
  // The peer hangs up delay seconds from now: "NO CARRIER" CR LF arrives and
  // sends fail from then on.
  void DropCarrier(double delay = 0);
  // A peer that runs on this clock (the service host's line, in the
  // harness): peer_due tells when it next has something to do, in elapsed
  // seconds (infinity when nothing), and peer_run lets it act up to now,
  // delivering what is due. Both are asked whenever time moves or the line
  // is looked at.
  std::function<double(FakePlatform&)> peer_due;
  std::function<void(FakePlatform&)> peer_run;
  std::string sent;  // everything sent while the line was open
  std::vector<std::pair<double, std::string>> sends;  // each send with its moment
  bool open_fails = false;          // OpenLine throws kErrDeviceUnavailable
  int16_t send_failures = 0;        // the next this many sends throw kErrDeviceIO
  int16_t read_failures = 0;        // the next this many reads throw kErrDeviceIO
  LineSettings line_settings;
  int16_t line_opens = 0;
  int16_t line_closes = 0;

  // --- Files, by path.
  std::map<std::string, std::string> files;
  std::map<std::string, int16_t> open_errors;   // path -> code thrown by FileOpen
  std::map<std::string, int16_t> write_errors;  // path -> code thrown by writes
  int64_t disk_free = -1;  // bytes a write may still add in all; -1 = no limit
  // When set, a write that does not fit keeps the bytes that fit before it
  // fails, as a real disk does.
  bool partial_writes = false;
  // Called before every file primitive with its name ("open", "write",
  // "truncate", "sync", "rename", "remove", "lock") and the path: a test may throw
  // from it to stop the program at that point, as a kill would.
  std::function<void(const char* op, const std::string& path)> on_file_op;
  int32_t syncs = 0;  // FileSync calls
  // What a power loss would leave of each file: its content at its last
  // FileSync, carried along by a rename (as a rename that the platform makes
  // durable is) and dropped by a remove; a file never synced is not there.
  // A test that models power loss fills it with the files it starts from.
  std::map<std::string, std::string> synced;
  // The power fails: each of paths goes back to what synced holds of it (or
  // is gone), whatever was written to it since; other files keep what was
  // written, as a disk that wrote some pages and not others does.
  void LosePower(const std::vector<std::string>& paths);

  // --- Locks. TakeLock finds the lock held by lock_holder when it is not 0
  // (another run's pid), and throws the code open_errors holds for its path;
  // the paths it took are in locks. No lock file appears among files.
  int32_t lock_holder = 0;
  std::vector<std::string> locks;

  // --- Tones sounded, as (hz, ticks).
  std::vector<std::pair<int, int>> tones;

  // --- The rows of the screen as text (1-25), for assertions.
  std::string Row(int row) const { return RowText(screen, row); }
  // The bytes of count cells from (row, col), trailing blanks removed.
  std::string Text(int row, int col, int count = kScreenCols) const;

  // Platform.
  void Present() override {}
  std::string ReadKey() override;
  bool KeysEnded() override;
  int StopSignal() override;
  void Tone(int hz, int ticks) override { tones.emplace_back(hz, ticks); }
  double Clock() override;
  std::string DateText() override { return date; }
  std::string TimeText() override;
  void Idle(double seconds, Wake wake) override;
  void OpenLine(const LineSettings& settings) override;
  bool LineIsOpen() override { return line_open_; }
  int32_t LineWaiting() override;
  std::string LineRead() override;
  void LineSend(std::string_view bytes) override;
  void CloseLine() override;
  int FileOpen(const std::string& path, FileAccess access) override;
  std::string FileReadAt(int handle, int64_t pos, size_t len) override;
  void FileWriteAt(int handle, int64_t pos, std::string_view bytes) override;
  int64_t FileSize(int handle) override;
  void FileClose(int handle) override;
  void FileRemove(const std::string& path) override;
  bool FileExists(const std::string& path) override { return files.count(path) > 0; }
  void FileTruncate(int handle, int64_t length) override;
  void FileSync(int handle) override;
  void FileRename(const std::string& from, const std::string& to) override;
  Lock TakeLock(const std::string& path, int32_t& holder) override;

 private:
  struct Arrival {
    double at;
    std::string bytes;
    bool carrier_drop;
  };
  struct Rule {
    std::string trigger;
    std::string reply;
    double delay;
  };
  void Collect();  // moves due arrivals into the receive buffer
  double NextEvent();
  double ClockAt(double at) const;
  const std::string& PathOf(int handle) const;

  bool Stopping() const { return stop_signal_ != 0 && elapsed >= stop_at_; }

  int stop_signal_ = 0;
  double stop_at_ = 0;
  bool stop_told_ = false;  // an Idle has returned for the stop
  bool line_open_ = false;
  bool carrier_ = true;
  std::string received_;
  std::vector<Arrival> arrivals_;  // kept sorted by time
  std::deque<Rule> rules_;
  std::string unmatched_sent_;
  std::map<int, std::string> handles_;
  int next_handle_ = 1;
};

}  // namespace qm

#endif  // QM_PLATFORM_FAKE_PLATFORM_H_
