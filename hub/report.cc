/*
 * Shows what a run left behind, as text or as JSON, from the block that was handed back and from
 * file change times. Both PrintHandBack and HandBackJson take the block already read and call
 * FilesWrittenSince with the run's start time. Nothing records which files a run wrote: a file
 * counts when its change time is not before that start.
 */
#include "hub/report.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "driver/block_file.h"
#include "driver/package_lock.h"
#include "hub/block_io.h"
#include "hub/runs_log.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// The block, hub's own records and the package's lock, which every run
// touches: none is a file the run wrote.
bool IsHubRecord(const std::string& name) {
  return name == kBlockName || name == kRunsLogName || name == qm::kPackageLockName;
}

// Strictly earlier, so a file changed at exactly the start time counts as written.
bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

std::string Printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    // Without the cast a byte above 127 could be negative as a char; here a carriage return gives
    // "[13]" and byte 200 gives "[200]".
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127) {
      out += "[" + std::to_string(b) + "]";
    } else {
      out += c;
    }
  }
  return out;
}

bool WrittenSince(const std::string& path, timespec since) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !Before(st.st_mtim, since);
}

std::vector<std::string> FilesWrittenSince(const std::string& dir, timespec since) {
  std::vector<std::string> out;
  std::error_code ec;
  // Each folder is sorted by itself, so the package's own files come first, then data, then
  // history. A folder that cannot be opened sets ec and adds nothing.
  for (const char* sub : {"", "/data", "/history"}) {
    std::vector<std::string> here;
    for (const auto& e : fs::directory_iterator(dir + sub, ec)) {
      if (!e.is_regular_file(ec) || IsHubRecord(e.path().filename().string())) continue;
      struct stat st {};
      if (::stat(e.path().c_str(), &st) != 0 || Before(st.st_mtim, since)) continue;
      here.push_back(e.path().string());
    }
    std::sort(here.begin(), here.end());
    out.insert(out.end(), here.begin(), here.end());
  }
  return out;
}

void PrintHandBack(std::ostream& out, const std::string& dir, const qm::SharedBlock& block,
                   timespec since) {
  out << "TaskRecord   \"" << Printable(block.TaskRecord) << "\"\n";
  out << "UpdateFlag   " << block.UpdateFlag << "\n";
  out << "AutoRunCount " << block.AutoRunCount << "\n";
  out << "AbortMark    \"" << Printable(block.AbortMark) << "\"\n";
  // The two error lines appear only when there is something to say.
  if (!block.LineError.empty()) out << "LineError    \"" << Printable(block.LineError) << "\"\n";
  if (!block.LogonError.empty()) out << "LogonError   \"" << Printable(block.LogonError) << "\"\n";
  for (const std::string& path : FilesWrittenSince(dir, since)) {
    std::error_code ec;
    out << "written      " << path << " (" << fs::file_size(path, ec) << " bytes)\n";
  }
}

Json HandBackJson(const std::string& dir, const qm::SharedBlock& block, timespec since) {
  Json doc = Json::object();
  doc["TaskRecord"] = qm::ToJsonText(block.TaskRecord);
  doc["UpdateFlag"] = block.UpdateFlag;
  doc["AutoRunCount"] = block.AutoRunCount;
  doc["AbortMark"] = qm::ToJsonText(block.AbortMark);
  doc["LineError"] = block.LineError.empty() ? Json(nullptr) : Json(qm::ToJsonText(block.LineError));
  Json written = Json::array();
  for (const std::string& path : FilesWrittenSince(dir, since)) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A size that cannot be read, as when the file has gone since it was listed, becomes null.
    written.push_back({{"path", path}, {"bytes", ec ? Json(nullptr) : Json(size)}});
  }
  doc["written"] = written;
  return doc;
}

}  // namespace hub
