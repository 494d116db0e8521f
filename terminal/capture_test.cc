/*
 * Tests how a task record is split into save mode and file name, which names are accepted, and
 * what reaches the capture file. The page tests open the file on the fake platform, save through a
 * handler tied to the same save mode variable, and then compare the file's bytes, the mode and the
 * open state. Failures are set on the fake between saves.
 */
#include "terminal/capture.h"

#include <string>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/fake_platform.h"
#include "platform/files.h"

namespace qm {
namespace {

TEST(CaptureNameTest, TaskRecordForms) {
  struct Case {
    const char* record;
    int16_t save_mode;
    const char* name;
  };
  // Mode and name are read independently: T0 and T7 save nothing yet still give a name, and
  // "NONE." comes back like any other name, so acting on it is left to the caller.
  const Case cases[] = {
      {"T1CAPTURE.TXT", kSaveAuto, "CAPTURE.TXT"},
      {"T2CAPTURE.TXT  ", kSaveOnKey, "CAPTURE.TXT"},
      {"T0CAPTURE.TXT", kSaveNone, "CAPTURE.TXT"},
      {"T7CAPTURE.TXT", kSaveNone, "CAPTURE.TXT"},
      {"T1NONE.", kSaveAuto, "NONE."},
      {"T2NONE.   ", kSaveOnKey, "NONE."},
      {"T1NONE", kSaveAuto, "NONE"},
      {"T1", kSaveAuto, ""},
      {"T", kSaveNone, ""},
      {"", kSaveNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(RequestedSaveMode(c.record), c.save_mode);
    EXPECT_EQ(CaptureName(c.record), c.name);
  }
}

TEST(CaptureNameTest, OnlyPlainFileNamesAreSafe) {
  struct Case {
    std::string name;
    bool safe;
  };
  // Dots are refused only as the whole names "." and "..", so "a..b" passes. The NUL case needs
  // its explicit length 5, since a plain literal would end at the NUL and test "nul".
  const Case cases[] = {
      {"CAPTURE.TXT", true},
      {"session-1_log.dat", true},
      {"a..b", true},
      {".hidden", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../up.txt", false},
      {"/etc/passwd", false},
      {"sub/file", false},
      {"..\\up.txt", false},
      {"two words", false},
      {"bell\x07", false},
      {"line\rend", false},
      {std::string("nul\0x", 5), false},
      {"del\x7f", false},
      {"caf\xe9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeCaptureName(c.name), c.safe);
  }
}

// Members are initialized in the order they are declared, so handler must stay last: it takes
// references to run and save_mode.
class SavePageTest : public ::testing::Test {
 protected:
  SavePageTest() : run(fake, shared), handler(CaptureDiskFullHandler(run, save_mode)) {
    OpenFile(fake, kChannelFile, "CAP.TXT", FileMode::kOutput);
  }

  FakePlatform fake;
  SharedBlock shared;
  qm::Run run;
  int16_t save_mode = kSaveAuto;
  Handler handler;
};

TEST_F(SavePageTest, CopiesLinesAndTheMark) {
  // The literal is split after \x07 because the B would otherwise be read as another hex digit.
  // BEL and ESC are left out, while the mark, code 30, is just high enough to be kept.
  SavePage(run, handler, save_mode, "\r\nLINE 1\r\nA\x07" "B\x1b\x1e");
  SavePage(run, handler, save_mode, "\r\nNEXT\x1e\r");
  EXPECT_EQ(fake.files["CAP.TXT"], "\r\nLINE 1\r\nAB\x1e\r\nNEXT\x1e\r\n");
  EXPECT_EQ(save_mode, kSaveAuto);
  EXPECT_TRUE(IsOpen(fake, kChannelFile));
}

TEST_F(SavePageTest, SaveModeNoneWritesNothing) {
  save_mode = kSaveNone;
  SavePage(run, handler, save_mode, "TEXT\r\x1e");
  EXPECT_EQ(fake.files["CAP.TXT"], "");
}

// --- Failures of the capture file.

TEST_F(SavePageTest, DiskFullStopsSavingForGood) {
  struct Case {
    const char* name;
    bool by_free_space;  // else by a write error
  };
  for (const Case& c : {Case{"no space left", true}, Case{"write error 61", false}}) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    int16_t mode = kSaveAuto;
    const Handler h = CaptureDiskFullHandler(r, mode);
    OpenFile(f, kChannelFile, "CAP.TXT", FileMode::kOutput);
    SavePage(r, h, mode, "LINE ONE\r\n");
    if (c.by_free_space) {
      f.disk_free = 12;
    } else {
      f.write_errors["CAP.TXT"] = kErrDiskFull;
    }
    f.PressKey("x", 7);
    // The third line would fit, but nothing is written after the disk ran full.
    SavePage(r, h, mode, "LINE 2\r\nLINE TWO IS LONGER\r\nL3\r");
    EXPECT_EQ(mode, kSaveNone);
    EXPECT_FALSE(IsOpen(f, kChannelFile));
    EXPECT_EQ(f.files["CAP.TXT"], c.by_free_space ? "LINE ONE\r\nLINE 2\r\n" : "LINE ONE\r\n");
    EXPECT_EQ(f.Row(24), "Disk is full. No more information will be saved.");
    EXPECT_EQ(f.Text(25, 1, 40), "");
    // It waited for the key and took it.
    EXPECT_DOUBLE_EQ(f.elapsed, 7);
    EXPECT_TRUE(f.keys.empty());

    f.write_errors.clear();
    // With both failure settings taken back, only the save mode still keeps "LATER" out of the
    // file.
    f.disk_free = -1;
    SavePage(r, h, mode, "LATER\r");
    EXPECT_EQ(f.files["CAP.TXT"], c.by_free_space ? "LINE ONE\r\nLINE 2\r\n" : "LINE ONE\r\n");
  }
}

TEST_F(SavePageTest, DiskFullWithKeysEndedDoesNotHang) {
  // No key is queued, so the handler's wait has to return when the keys end; only then does it
  // clear the save mode.
  fake.keys_end_when_used_up = true;
  fake.disk_free = 0;
  SavePage(run, handler, save_mode, "TEXT\r");
  EXPECT_EQ(save_mode, kSaveNone);
  EXPECT_EQ(fake.Text(24, 1), "Disk is full. No more information will be saved.");
}

TEST_F(SavePageTest, OtherWriteFailuresOnlySkipTheWrite) {
  // ONE and TWO fail separately and neither is kept for later, so the file ends up with THREE
  // alone.
  fake.write_errors["CAP.TXT"] = kErrPermission;
  SavePage(run, handler, save_mode, "ONE\rTWO\r");
  EXPECT_EQ(save_mode, kSaveAuto);
  EXPECT_TRUE(IsOpen(fake, kChannelFile));
  EXPECT_EQ(fake.Row(24), "");
  fake.write_errors.clear();
  SavePage(run, handler, save_mode, "THREE\r");
  EXPECT_EQ(fake.files["CAP.TXT"], "THREE\r\n");
}

}  // namespace
}  // namespace qm
