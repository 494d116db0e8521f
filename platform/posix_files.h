// The file primitives of the real platform: open(2), pread and pwrite at
// explicit positions, and the one place where errno becomes the program's
// failure codes (errors.h). PosixPlatform forwards its file calls here; the
// channel layer (files.h) builds text, record and binary channels on top.
#ifndef QM_PLATFORM_POSIX_FILES_H_
#define QM_PLATFORM_POSIX_FILES_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/platform.h"

namespace qm {

// The program's code for errno err from a file operation on path: ENOENT is
// kErrFileNotFound, or kErrPathNotFound when a directory of the path is
// missing; permissions 70, read-only file system 71, full disk 61, media 72,
// bad names 64, too many open files 67, an unknown handle 52, anything else 57.
int16_t FileErrorCode(int err, const std::string& path);

// A PlatformError for errno err whose detail names path and the system's text.
PlatformError FileError(int err, const std::string& path);

// Open files by handle (the file descriptor), with their paths for the
// failure reports. Files still open are closed when this goes away.
class PosixFiles {
 public:
  PosixFiles() = default;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;
  ~PosixFiles();

  // kRead needs the file; kWrite empties it; kAppend and kUpdate create it
  // when missing and open it for reading and writing (the channel layer writes
  // at explicit positions, so appending is its business). A directory is
  // refused with kErrBadFileName. Returns the handle.
  int Open(const std::string& path, FileAccess access);
  // Up to len bytes from pos; fewer at the end of the file.
  std::string ReadAt(int handle, int64_t pos, size_t len);
  // All of bytes at pos, or a PlatformError (61 when the disk is full).
  void WriteAt(int handle, int64_t pos, std::string_view bytes);
  int64_t Size(int handle);
  // The handle is gone even when closing reports a failure.
  void Close(int handle);
  void CloseAll();
  void Truncate(int handle, int64_t length);
  void Sync(int handle);
  static void Remove(const std::string& path);
  static bool Exists(const std::string& path);
  // rename(2), then a sync of the folder that holds to, so that the new
  // name is on the disk too.
  static void Rename(const std::string& from, const std::string& to);

 private:
  const std::string& PathOf(int handle) const;

  std::map<int, std::string> paths_;
};

}  // namespace qm

#endif  // QM_PLATFORM_POSIX_FILES_H_
