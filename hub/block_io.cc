/*
 * Reads and writes the hub's block file, replacing it whole so that a reader finds either the old
 * contents or the new. WriteFileReplacing fills a temporary beside the target, syncs it and
 * renames it over the target; it must be in the same folder because rename cannot cross file
 * systems. A stop callback can break off between steps and leaves the temporary behind, as a crash
 * would, for the next write to remove. Writers of one path must take turns, since each begins by
 * deleting the temporaries it finds.
 */
#include "hub/block_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/block_file.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// The pieces the data is written in: small enough that a test stops a write
// in the middle of a block, large enough to cost nothing.
constexpr size_t kWritePiece = 4096;
// mkstemp's six characters.
constexpr size_t kTemporarySuffix = 7;  // "." and six letters or digits

// An empty stop never interrupts; otherwise true means carry on.
bool Go(const WriteStop& stop, WriteStep step, size_t written) {
  return !stop || stop(step, written);
}

bool IsTemporaryOf(const std::string& name, const std::string& base) {
  // The equal length makes the index of the dot valid. For the base data, data.a1B2c3 matches and
  // data.old does not.
  if (name.size() != base.size() + kTemporarySuffix || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.')
    return false;
  for (size_t i = base.size() + 1; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  // An empty file succeeds with empty out: inserting nothing sets the fail bit on text, not on in.
  return !in.bad();
}

void RemoveLeftoverTemporaries(const std::string& path) {
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string base = target.filename().string();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (IsTemporaryOf(entry.path().filename().string(), base)) fs::remove(entry.path(), ec);
  }
}

bool WriteFileReplacing(const std::string& path, const std::string& data, mode_t mode,
                        std::string& error, const WriteStop& stop) {
  RemoveLeftoverTemporaries(path);
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    const mode_t kept = old.st_mode & 07777;
    // An existing file's bits win over the requested ones, except that a mode closed to others
    // stays closed: 0600 over a 0644 file gives 0640.
    mode = (mode & 0007) == 0 ? kept & ~0007 : kept;
  } else {
    // umask can only be read by setting it, and fchmod ignores it, so it is applied by hand: 0666
    // under 022 becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  auto failed = [&](const char* what) {
    error = path + ": cannot write (" + what + "): " + std::strerror(errno);
    return false;
  };
  if (!Go(stop, WriteStep::kCreate, 0)) return false;
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return failed("create");
  // mkstemp makes the file private; it gets its final bits before any byte
  // goes in.
  bool ok = ::fchmod(fd, mode) == 0 || failed("chmod");
  size_t done = 0;
  while (ok && done < data.size()) {
    if (!Go(stop, WriteStep::kWrite, done)) {
      ::close(fd);
      return false;
    }
    const size_t piece = std::min(kWritePiece, data.size() - done);
    const ssize_t n = ::write(fd, data.data() + done, piece);
    // A short write moves on by what was taken; an interrupted one repeats the same piece.
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      ok = failed("write");
    }
  }
  if (ok && !Go(stop, WriteStep::kSync, done)) {
    ::close(fd);
    return false;
  }
  if (ok) ok = ::fsync(fd) == 0 || failed("sync");
  if (ok && !Go(stop, WriteStep::kClose, done)) {
    ::close(fd);
    return false;
  }
  // Closes after an earlier failure too, but then keeps that first error's text.
  if (::close(fd) != 0 && ok) ok = failed("close");
  if (ok && !Go(stop, WriteStep::kRename, done)) return false;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0 || failed("rename");
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename lasts a crash only once the folder is on the disk too.
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // A stop here returns false with the new contents already in place.
  return Go(stop, WriteStep::kDone, done);
}

bool ReadBlock(const std::string& dir, qm::SharedBlock& block, Json& json, std::string& error) {
  const std::string path = dir + "/" + kBlockName;
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = path + ": cannot read; run `hub init " + dir + "` first";
    return false;
  }
  if (!qm::ParseBlock(text, block, json, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WriteBlock(const std::string& dir, const Json& json, std::string& error) {
  // The block holds the password: never readable by others.
  return WriteFileReplacing(dir + "/" + kBlockName, json.dump(2) + "\n", 0600, error);
}

}  // namespace hub
