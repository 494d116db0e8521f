/*
 * Reads the save mode and the file name out of a task record, judges the name, and copies pages to
 * the capture file. SavePage and the handler work through one save_mode variable: the handler
 * clears it on a full disk, and SavePage looks at it after each write to decide whether to close
 * the file. Both must be given the same variable, which must outlive the handler.
 */
#include "terminal/capture.h"

#include <string>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/screen.h"

namespace qm {

int16_t RequestedSaveMode(std::string_view task_record) {
  if (task_record.size() < 2) return kSaveNone;
  if (task_record[1] == '1') return kSaveAuto;
  if (task_record[1] == '2') return kSaveOnKey;
  return kSaveNone;
}

std::string CaptureName(std::string_view task_record) {
  if (task_record.size() <= 2) return "";
  std::string_view name = task_record.substr(2);
  // The menu program pads its fields with blanks.
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

bool IsSafeCaptureName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const int code = static_cast<unsigned char>(c);
    // A backslash separates folders where the package's files were made.
    if (code <= 32 || code >= 127 || c == '/' || c == '\\') return false;
  }
  return true;
}

Handler CaptureDiskFullHandler(Run& run, int16_t& save_mode) {
  return [&run, &save_mode](int16_t code, int16_t /*repeats*/) {
    if (code == kErrDiskFull) {
      Screen& s = run.p.screen;
      Locate(s, 24, 1);
      Print(s, "Disk is full. No more information will be saved.");
      Locate(s, 25, 1);
      Print(s, "Press any key to continue...");
      WaitKey(run.p);
      Locate(s, 25, 1);
      Print(s, std::string(40, ' '));
      save_mode = kSaveNone;
    }
    return Resume::kNext;
  };
}

void SavePage(Run& run, const Handler& handler, int16_t& save_mode, std::string_view page) {
  if (save_mode == kSaveNone) return;
  Platform& p = run.p;
  // One write per line: the line ends where the page has a CR.
  std::string line;
  auto write = [&](bool line_end) {
    RunStep(p.errors, handler, [&] { WriteText(p, kChannelFile, line, line_end); });
    // Cleared even after a failed write, so that a skipped line is not put in front of the next
    // one.
    line.clear();
    if (save_mode != kSaveNone) return true;
    RunStep(p.errors, handler, [&] { CloseFile(p, kChannelFile); });
    return false;
  };
  for (char c : page) {
    if (c == '\r') {
      if (!write(true)) return;
    } else if (static_cast<unsigned char>(c) >= 30) {
      // The unsigned cast keeps bytes of 128 and above; as signed chars they would be negative and
      // dropped.
      line += c;
    }
  }
  // Text after the last CR goes out without a line end, so that the next page continues the same
  // line.
  if (!line.empty()) write(false);
}

}  // namespace qm
