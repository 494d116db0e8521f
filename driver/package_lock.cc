/*
 * Takes the lock that keeps two runs off one package and turns a refusal into one line to the
 * user, trying once and never waiting in between.
 */
#include "driver/package_lock.h"

namespace qm {

std::string PackageLockPath(const SharedBlock& shared) {
  // The two parts are joined without a separator, so DataPath must end in one: "/pkg/data/" gives
  // "/pkg/data/qmlink.lock".
  return shared.DataPath + std::string(kPackageLockName);
}

std::string PackageInUseText(const std::string& package, int32_t holder,
                             const std::string& lock_path) {
  const std::string who = holder > 0 ? "pid " + std::to_string(holder) : std::string("a process");
  return "the package " + package + " is in use by another run: " + who + " holds " + lock_path +
         "; nothing was done";
}

bool LockPackage(Platform& p, const SharedBlock& shared, const std::string& package) {
  const std::string path = PackageLockPath(shared);
  // Starts at 0, which PackageInUseText words as "a process", as it does a negative holder.
  int32_t holder = 0;
  try {
    if (p.TakeLock(path, holder) == Lock::kTaken) return true;
    TellUser(p, Notice::kError, "qmlink: " + PackageInUseText(package, holder, path));
  } catch (const PlatformError& e) {
    // Unlocked, a second run could write beside this one: no run at all.
    TellUser(p, Notice::kError,
             "qmlink: cannot lock the package " + package + ": error " + std::to_string(e.code) +
                 " (" + ErrorName(e.code) + "): " + e.detail + "; nothing was done");
  }
  return false;
}

}  // namespace qm
