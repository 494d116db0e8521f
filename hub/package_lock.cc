/*
 * Turns a package folder into a held file lock and reports a refusal through the Hub it is given.
 * The lock's path comes from the block's DataPath, yet the block can only be relied on once the
 * lock is held, so the full path reads, locks, reads again and compares. Both entry points take
 * the lock through one helper, which hands the descriptor to the caller's PackageLock.
 */
#include "hub/package_lock.h"

#include <filesystem>

#include "driver/package_lock.h"
#include "platform/errors.h"
#include "platform/file_lock.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Reads of the block under the lock that may find its DataPath moved on.
constexpr int kLockRounds = 3;

bool TakeLockAt(const std::string& dir, const std::string& path, Hub& hub, PackageLock& lock) {
  int fd = -1;
  int32_t holder = 0;
  try {
    if (qm::TakeFileLock(path, fd, holder) == qm::Lock::kHeld) {
      hub.Fail(kExitPackageInUse, qm::PackageInUseText(dir, holder, path));
      return false;
    }
  } catch (const qm::PlatformError& e) {
    hub.Fail(kExitNotDone, "cannot lock the package " + dir + ": " + e.detail + "; nothing was done");
    return false;
  }
  lock.Hold(fd);
  return true;
}

}  // namespace

// Lets go of an earlier descriptor before storing the new one, so that one PackageLock never owns
// two.
void PackageLock::Hold(int fd) {
  Release();
  fd_ = fd;
}

void PackageLock::Release() { qm::ReleaseFileLock(fd_); }

std::string PackageLockPathIn(const std::string& dir, const std::string& data_path) {
  // DataPath is joined as it stands and must bring its own slash: "data/" in /p gives
  // /p/data/qmlink.lock, "" gives /p/qmlink.lock.
  const std::string path = data_path + std::string(qm::kPackageLockName);
  return path[0] == '/' ? path : dir + "/" + path;
}

bool LockPackage(const std::string& dir, Hub& hub, PackageLock& lock, qm::SharedBlock& block,
                 Json& json) {
  std::string error;
  if (!ReadBlock(dir, block, json, error)) {
    hub.Fail(kExitNotDone, error);
    return false;
  }
  for (int round = 0; round < kLockRounds; ++round) {
    const std::string path = PackageLockPathIn(dir, block.DataPath);
    if (!TakeLockAt(dir, path, hub, lock)) return false;
    // The block read before the lock may have changed before it was taken.
    if (!ReadBlock(dir, block, json, error)) {
      lock.Release();
      hub.Fail(kExitNotDone, error);
      return false;
    }
    // Equal paths mean that the lock held belongs to the block just read; otherwise it is the old
    // folder's, and the next round starts from the new DataPath.
    if (PackageLockPathIn(dir, block.DataPath) == path) return true;
    lock.Release();
  }
  hub.Fail(kExitNotDone, dir + "/" + kBlockName + ": its DataPath keeps changing; nothing was done");
  return false;
}

bool LockPackageFolder(const std::string& dir, Hub& hub, PackageLock& lock) {
  qm::SharedBlock block;
  Json json;
  std::string error;
  if (ReadBlock(dir, block, json, error))
    return TakeLockAt(dir, PackageLockPathIn(dir, block.DataPath), hub, lock);
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "data", ec);
  if (ec) {
    hub.Fail(kExitNotDone, dir + ": cannot create the package folders: " + ec.message());
    return false;
  }
  return TakeLockAt(dir, PackageLockPathIn(dir, "data/"), hub, lock);
}

}  // namespace hub
