// One run at a time on a package. A run of qmlink takes an exclusive lock on
// DataPath + "qmlink.lock" before it writes anything and holds it until the
// process ends, the block's write-back included; a second run is refused at
// once and writes nothing. The menu program takes the same lock around its
// own writes and hands it to the qmlink it starts (platform/file_lock.h), so
// that between its writing the task and qmlink's taking over nobody else
// gets in, and the two never wait for each other.
#ifndef QM_DRIVER_PACKAGE_LOCK_H_
#define QM_DRIVER_PACKAGE_LOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "run/shared_block.h"

namespace qm {

// The lock file under DataPath; it stays there between runs.
inline constexpr std::string_view kPackageLockName = "qmlink.lock";

// qmlink's exit status when the package's lock could not be taken.
inline constexpr int kQmlinkExitPackageLocked = 4;

// DataPath + "qmlink.lock".
std::string PackageLockPath(const SharedBlock& shared);

// Why a run of package is refused: "the package P is in use by another run:
// pid N holds L; nothing was done" (without the pid when holder is 0).
std::string PackageInUseText(const std::string& package, int32_t holder,
                             const std::string& lock_path);

// Takes the package's lock for the run of shared (package names the package
// in messages: the block's path). False when another process holds it or the
// lock file cannot be made: the user is told on standard error which package,
// which pid or which failure, and the run must write nothing and end with
// kQmlinkExitPackageLocked.
[[nodiscard]] bool LockPackage(Platform& p, const SharedBlock& shared, const std::string& package);

}  // namespace qm

#endif  // QM_DRIVER_PACKAGE_LOCK_H_
