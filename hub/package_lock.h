// hub's hold on a package's lock (driver/package_lock.h): taken before hub
// reads what it will change and held until its last write, so that no run of
// qmlink and no other hub writes the package meanwhile.
//
// Who holds it when. `hub run` and `hub history` take the lock, read the
// block (and for a resume lastupdt.dat), write the task into the block and
// start qmlink with the locked descriptor inherited (QMLINK_LOCK_FD). qmlink
// takes it over: it is the same open file description, whose flock is the
// lock already, so nothing waits and nothing can deadlock. qmlink runs and
// writes the block back; hub, which kept its descriptor all along, then puts
// the phone entries back, appends to runs.log and lets go. Handing it down
// rather than letting go before qmlink starts leaves no moment in which
// another run could write its own task into the block that this qmlink is
// about to read. A kill -9 of either leaves the other holding it; of both,
// the system drops it.
#ifndef QM_HUB_PACKAGE_LOCK_H_
#define QM_HUB_PACKAGE_LOCK_H_

#include <string>

#include "hub/block_io.h"
#include "hub/commands.h"
#include "run/shared_block.h"

namespace hub {

// The lock while hub holds it; let go when this goes away.
class PackageLock {
 public:
  PackageLock() = default;
  PackageLock(const PackageLock&) = delete;
  PackageLock& operator=(const PackageLock&) = delete;
  ~PackageLock() { Release(); }

  // The locked descriptor (close-on-exec), -1 when none is held.
  [[nodiscard]] int fd() const { return fd_; }
  void Hold(int fd);
  void Release();

 private:
  int fd_ = -1;
};

// The lock file of the package in dir whose block names data_path: relative
// to dir, where qmlink runs, when data_path is relative.
std::string PackageLockPathIn(const std::string& dir, const std::string& data_path);

// Takes the lock of the package in dir: reads its block for the DataPath,
// locks that, and reads the block again under the lock into block and json
// (a DataPath changed meanwhile is followed, a few times at most). False with
// hub's message and status set: kExitPackageInUse when another run holds it
// (the message names the package, the pid and the lock file),
// kExitNotDone when the block cannot be read or the lock file made.
[[nodiscard]] bool LockPackage(const std::string& dir, Hub& hub, PackageLock& lock,
                               qm::SharedBlock& block, Json& json);

// The same for a package whose block may be missing or unreadable (hub init
// --force): the lock of the block's DataPath when it reads, else of dir's
// data folder, which is made first.
[[nodiscard]] bool LockPackageFolder(const std::string& dir, Hub& hub, PackageLock& lock);

}  // namespace hub

#endif  // QM_HUB_PACKAGE_LOCK_H_
