#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qm {

namespace {

// True when the directory that would hold path is missing (or is no
// directory), so that ENOENT means a bad path rather than a missing file.
bool DirectoryMissing(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// The system reads a path up to its first NUL byte: a path holding one would
// name another file than the program meant.
void CheckPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw FileError(EINVAL, path.substr(0, path.find('\0')));
}

}  // namespace

int16_t FileErrorCode(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return DirectoryMissing(path) ? kErrPathNotFound : kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM: return kErrPermission;
    case EROFS: return kErrWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case EIO: return kErrMedia;
    case EISDIR:
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileName;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EBADF: return kErrBadFileNumber;
    default: return kErrDeviceIO;
  }
}

PlatformError FileError(int err, const std::string& path) {
  return PlatformError{FileErrorCode(err, path), path + ": " + std::strerror(err)};
}

PosixFiles::~PosixFiles() { CloseAll(); }

int PosixFiles::Open(const std::string& path, FileAccess access) {
  CheckPath(path);
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kRead: flags |= O_RDONLY; break;
    case FileAccess::kWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileAccess::kAppend:
    case FileAccess::kUpdate: flags |= O_RDWR | O_CREAT; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw FileError(errno, path);
  // Reading a directory "succeeds" at open and fails at the first read.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FileError(EISDIR, path);
  }
  paths_[fd] = path;
  return fd;
}

const std::string& PosixFiles::PathOf(int handle) const {
  auto it = paths_.find(handle);
  if (it == paths_.end())
    throw PlatformError{kErrBadFileNumber, "file handle " + std::to_string(handle) + " not open"};
  return it->second;
}

std::string PosixFiles::ReadAt(int handle, int64_t pos, size_t len) {
  const std::string& path = PathOf(handle);
  if (pos < 0) throw FileError(EINVAL, path);
  std::string out(len, '\0');
  size_t got = 0;
  while (got < len) {
    const ssize_t n = ::pread(handle, out.data() + got, len - got, static_cast<off_t>(pos + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno, path);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

void PosixFiles::WriteAt(int handle, int64_t pos, std::string_view bytes) {
  const std::string& path = PathOf(handle);
  if (pos < 0) throw FileError(EINVAL, path);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(handle, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(pos + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno, path);
    }
    // A write that moves nothing and reports nothing would loop for ever.
    if (n == 0) throw FileError(ENOSPC, path);
    done += static_cast<size_t>(n);
  }
}

int64_t PosixFiles::Size(int handle) {
  const std::string& path = PathOf(handle);
  struct stat st;
  if (::fstat(handle, &st) != 0) throw FileError(errno, path);
  return static_cast<int64_t>(st.st_size);
}

void PosixFiles::Close(int handle) {
  const std::string path = PathOf(handle);
  paths_.erase(handle);
  // Linux releases the descriptor even when close reports EINTR; retrying
  // could close a descriptor opened meanwhile.
  if (::close(handle) != 0 && errno != EINTR) throw FileError(errno, path);
}

void PosixFiles::CloseAll() {
  for (const auto& [fd, path] : paths_) ::close(fd);
  paths_.clear();
}

void PosixFiles::Truncate(int handle, int64_t length) {
  const std::string& path = PathOf(handle);
  int rc;
  do {
    rc = ::ftruncate(handle, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) throw FileError(errno, path);
}

void PosixFiles::Sync(int handle) {
  const std::string& path = PathOf(handle);
  int rc;
  do {
    rc = ::fsync(handle);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) throw FileError(errno, path);
}

void PosixFiles::Rename(const std::string& from, const std::string& to) {
  CheckPath(from);
  CheckPath(to);
  if (::rename(from.c_str(), to.c_str()) != 0) throw FileError(errno, to);
  const size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot sync a folder; the rename itself has happened.
  ::fsync(fd);
  ::close(fd);
}

void PosixFiles::Remove(const std::string& path) {
  CheckPath(path);
  if (::unlink(path.c_str()) != 0) throw FileError(errno, path);
}

bool PosixFiles::Exists(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace qm
