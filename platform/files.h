// File channels as the routines use them: channel 1 for the file at hand,
// channel 3 for the issue file (channel 2 is the serial line). Text channels
// read and write lines ended by CR LF and follow the screen's column rule;
// random channels hold fixed-length records numbered from 1; binary channels
// are read and written at a byte position. Built on the Platform's file
// primitives, so the fake platform tests these rules too. Failures throw
// PlatformError with the program's codes.
#ifndef QM_PLATFORM_FILES_H_
#define QM_PLATFORM_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qm {

enum class FileMode : int8_t {
  kInput = 0,   // text, read line by line
  kOutput = 1,  // text, emptied first
  kAppend = 2,  // text, created when missing
  kRandom = 3,  // records of a fixed length, created when missing
  kBinary = 4,  // bytes at a position, created when missing
};

inline constexpr int kChannelFile = 1;
inline constexpr int kChannelIssues = 3;
inline constexpr int kMaxChannel = 4;

// Opens path on channel (1-4). record_length applies to kRandom.
void OpenFile(Platform& p, int channel, const std::string& path, FileMode mode,
              int32_t record_length = 128);
// Closing a channel that is not open is harmless.
void CloseFile(Platform& p, int channel);
void CloseAllFiles(Platform& p);
bool IsOpen(const Platform& p, int channel);

// Text input: the next line without its line end (CR LF, LF or CR). Throws
// kErrInputPastEnd at the end of the file.
std::string ReadLine(Platform& p, int channel);
bool AtEnd(Platform& p, int channel);

// Text output: writes text, then CR LF when line_end.
void WriteText(Platform& p, int channel, std::string_view text, bool line_end);
void WriteLine(Platform& p, int channel, std::string_view text);
// Writes blanks up to column col (from 1); when the line already reaches col,
// ends it and goes to column col of the next line.
void AdvanceToColumn(Platform& p, int channel, int col);

// Random access: record n (from 1), blank-padded to the record length when
// the file ends inside it. Writing pads or cuts data to the record length.
std::string GetRecord(Platform& p, int channel, int32_t n);
void PutRecord(Platform& p, int channel, int32_t n, std::string_view data);
int32_t RecordCount(Platform& p, int channel);

// Binary access at a byte position from 1; reading past the end gives fewer
// bytes.
std::string GetBytes(Platform& p, int channel, int64_t pos, size_t len);
void PutBytes(Platform& p, int channel, int64_t pos, std::string_view data);
int64_t FileLength(Platform& p, int channel);

// Deletes a file; throws kErrFileNotFound when it does not exist.
void DeleteFile(Platform& p, const std::string& path);

// Cuts the file open on channel to length bytes (a write channel's next
// write goes to the new end when it lay beyond it).
void CutFile(Platform& p, int channel, int64_t length);
// Returns once what was written on channel is on the disk.
void SyncFile(Platform& p, int channel);

// Replaces path's content with bytes so that a stop at any moment leaves the
// old content or the new, whole: the bytes go to TemporaryPathFor(path),
// which is synced and renamed over path. On a failure the temporary file is
// removed, path is left as it was, and the PlatformError is thrown on.
void ReplaceFile(Platform& p, const std::string& path, std::string_view bytes);
// Where ReplaceFile writes before the rename: path + ".tmp".
std::string TemporaryPathFor(const std::string& path);

}  // namespace qm

#endif  // QM_PLATFORM_FILES_H_
