#include "platform/serial_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/errors.h"

namespace qm {
namespace {

// A pseudo-terminal stands in for the modem's port; its slave is the device.
class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    device_ = ::ptsname(master_);
    std::string pattern = (std::filesystem::temp_directory_path() / "qmvarlockXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    ::close(master_);
    std::filesystem::remove_all(folder_);
  }

  // The detail of the failure to open device_ on line, "" when it opened.
  // At 8 bits without parity: a pseudo-terminal set to 7 bits and even
  // parity once refuses the same settings when it is opened again.
  std::string OpenFailure(SerialLine& line) {
    LineSettings settings;
    settings.parity = 'N';
    settings.data_bits = 8;
    try {
      line.Open(device_, settings, ChildErrors::kDiscard);
      return "";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.code, kErrDeviceUnavailable) << e.detail;
      return e.detail;
    }
  }

  int master_ = -1;
  std::string device_, folder_;
};

TEST_F(DeviceLockTest, ASecondProgramCannotOpenALockedPort) {
  const std::string lock_file = UucpLockPath(folder_, device_);
  SerialLine first, second;
  first.UseLockFolder(folder_);
  second.UseLockFolder(folder_);
  ASSERT_EQ(OpenFailure(first), "");
  EXPECT_TRUE(std::filesystem::exists(lock_file));
  const std::string why = OpenFailure(second);
  EXPECT_NE(why.find(device_ + ": in use by another program"), std::string::npos) << why;
  EXPECT_NE(why.find("pid " + std::to_string(::getpid()) + " holds " + lock_file),
            std::string::npos)
      << why;
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(std::filesystem::exists(lock_file)) << "the refused one removed the holder's file";
  first.Close();
  EXPECT_FALSE(std::filesystem::exists(lock_file));
  EXPECT_EQ(OpenFailure(second), "");
  second.Close();
}

// A program that makes no lock file (or a folder that takes none) is kept
// off by the flock on the device alone.
TEST_F(DeviceLockTest, TheFlockOnTheDeviceHoldsWithoutALockFile) {
  SerialLine first, second;
  first.UseLockFolder("");
  second.UseLockFolder(folder_);
  ASSERT_EQ(OpenFailure(first), "");
  const std::string why = OpenFailure(second);
  EXPECT_NE(why.find("holds a lock on the device"), std::string::npos) << why;
  // The refused open took its lock file back.
  EXPECT_FALSE(std::filesystem::exists(UucpLockPath(folder_, device_)));
  first.Close();
  EXPECT_EQ(OpenFailure(second), "");
}

}  // namespace
}  // namespace qm
