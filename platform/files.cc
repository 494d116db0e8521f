/*
 * Turns numbered channels into reads and writes at explicit offsets through the Platform's file
 * primitives. OpenFile fills a FileChannel slot in the Platform, and the later calls on a channel
 * get that slot through OpenChannel, which checks number, state and mode before the file is
 * touched. The primitives are given an offset each time, so the functions here move the slot's
 * position themselves, and text output also its column. CloseFile resets the slot for the next
 * OpenFile. DeleteFile and ReplaceFile take a path and use no channel.
 */
#include "platform/files.h"

#include <algorithm>

namespace qm {

namespace {

// Lets through 1, 3 and 4. The number itself is the index, so p.channels needs kMaxChannel + 1
// slots.
FileChannel& Channel(Platform& p, int channel) {
  if (channel < 1 || channel > kMaxChannel || channel == 2)
    throw PlatformError{kErrBadFileNumber, "channel " + std::to_string(channel)};
  return p.channels[channel];
}

// A negative handle marks a closed channel. That is tested before the mode, because the mode of a
// closed slot means nothing.
FileChannel& OpenChannel(Platform& p, int channel, std::initializer_list<FileMode> modes) {
  FileChannel& ch = Channel(p, channel);
  if (ch.handle < 0)
    throw PlatformError{kErrBadFileNumber, "channel " + std::to_string(channel) + " not open"};
  if (std::find(modes.begin(), modes.end(), static_cast<FileMode>(ch.mode)) == modes.end())
    throw PlatformError{kErrBadFileMode, ch.path};
  return ch;
}

// Position and column change only after FileWriteAt has returned, so a write that throws leaves
// both as they were.
void Write(Platform& p, FileChannel& ch, std::string_view bytes) {
  if (bytes.empty()) return;
  p.FileWriteAt(ch.handle, ch.position, bytes);
  ch.position += static_cast<int64_t>(bytes.size());
  // Only the bytes after the last line end move the column: a write of many
  // lines is not walked byte by byte.
  const size_t end = bytes.find_last_of("\r\n");
  // The column is where the next byte will stand, counted from 1. For "AB\r\nXYZ" the size is 7
  // and the last line end is at 3, so it becomes 1 + 7 - 3 - 1 = 4.
  if (end == std::string_view::npos)
    ch.column += static_cast<int32_t>(bytes.size());
  else
    ch.column = 1 + static_cast<int32_t>(bytes.size() - end - 1);
}

}  // namespace

void OpenFile(Platform& p, int channel, const std::string& path, FileMode mode,
              int32_t record_length) {
  FileChannel& ch = Channel(p, channel);
  if (ch.handle >= 0) throw PlatformError{kErrFileAlreadyOpen, path};
  if (path.empty()) throw PlatformError{kErrBadFileName, "empty file name"};
  // RecordCount divides by the record length and GetRecord and PutRecord multiply by it, so it
  // must be positive from the start.
  if (mode == FileMode::kRandom && record_length <= 0)
    throw PlatformError{kErrIllegalCall, "record length"};
  FileAccess access = FileAccess::kUpdate;
  switch (mode) {
    case FileMode::kInput: access = FileAccess::kRead; break;
    case FileMode::kOutput: access = FileAccess::kWrite; break;
    case FileMode::kAppend: access = FileAccess::kAppend; break;
    case FileMode::kRandom:
    case FileMode::kBinary: access = FileAccess::kUpdate; break;
  }
  // The slot is changed only after this succeeds, so a failed open leaves the channel closed.
  const int handle = p.FileOpen(path, access);
  ch = FileChannel{};
  ch.handle = handle;
  ch.mode = static_cast<int8_t>(mode);
  ch.record_length = record_length;
  ch.path = path;
  // The handle is already in the slot here, so if FileSize throws, CloseFile can still release it.
  ch.position = mode == FileMode::kAppend ? p.FileSize(handle) : 0;
}

void CloseFile(Platform& p, int channel) {
  FileChannel& ch = Channel(p, channel);
  if (ch.handle < 0) return;
  // The slot is cleared before the close, so a FileClose that throws still leaves the channel free
  // and its handle is not closed twice.
  const int handle = ch.handle;
  ch = FileChannel{};
  p.FileClose(handle);
}

void CloseAllFiles(Platform& p) {
  for (int c = 1; c <= kMaxChannel; ++c) {
    if (c == 2) continue;
    try {
      CloseFile(p, c);
    } catch (const PlatformError&) {
      // Closing at the end of a run must reach every channel.
    }
  }
}

// Unlike the other calls it does not throw for a number out of range; the range tests come first
// and keep the index within the slots.
bool IsOpen(const Platform& p, int channel) {
  return channel >= 1 && channel <= kMaxChannel && p.channels[channel].handle >= 0;
}

// Every call reads again from the position, which moves only past the line returned, not past the
// whole block. With "AB\r\nC" the first call returns "AB" and leaves position 4, the second
// returns "C" and leaves 5, and a third throws.
std::string ReadLine(Platform& p, int channel) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kInput});
  const int64_t size = p.FileSize(ch.handle);
  if (ch.position >= size) throw PlatformError{kErrInputPastEnd, ch.path};
  std::string line;
  constexpr size_t kChunk = 4096;
  while (ch.position < size) {
    const std::string block = p.FileReadAt(ch.handle, ch.position, kChunk);
    // An empty block before the measured size would otherwise repeat this loop without end.
    if (block.empty()) break;
    const size_t end = block.find_first_of("\r\n");
    if (end == std::string::npos) {
      line += block;
      ch.position += static_cast<int64_t>(block.size());
      continue;
    }
    line.append(block, 0, end);
    ch.position += static_cast<int64_t>(end) + 1;
    if (block[end] == '\r') {
      // A CR LF pair ends one line; the LF may start the next block.
      const std::string next = end + 1 < block.size()
                                   ? block.substr(end + 1, 1)
                                   : p.FileReadAt(ch.handle, ch.position, 1);
      if (next == "\n") ++ch.position;
    }
    return line;
  }
  // Reached by a last line that has no line end; it is returned like any other.
  return line;
}

bool AtEnd(Platform& p, int channel) {
  // For random and binary channels the position is where the last read or write ended, so the
  // answer depends on that access.
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kInput, FileMode::kRandom, FileMode::kBinary});
  return ch.position >= p.FileSize(ch.handle);
}

void WriteText(Platform& p, int channel, std::string_view text, bool line_end) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kOutput, FileMode::kAppend});
  // Text and line end go out in one Write, hence in one FileWriteAt, and the column is 1
  // afterwards.
  if (line_end) {
    std::string out(text);
    out += "\r\n";
    Write(p, ch, out);
  } else {
    Write(p, ch, text);
  }
}

void WriteLine(Platform& p, int channel, std::string_view text) { WriteText(p, channel, text, true); }

void AdvanceToColumn(Platform& p, int channel, int col) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kOutput, FileMode::kAppend});
  if (col < 1) col = 1;
  std::string out;
  int column = ch.column;
  // From column 10 to 5 this ends the line and adds 4 blanks; from 3 to 5 it adds 2 blanks; when
  // the column is already col, nothing is written.
  if (column > col) {
    out += "\r\n";
    column = 1;
  }
  out.append(static_cast<size_t>(col - column), ' ');
  Write(p, ch, out);
}

std::string GetRecord(Platform& p, int channel, int32_t n) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kRandom});
  if (n < 1) throw PlatformError{kErrBadRecordNumber, ch.path};
  // Widened before the multiplication, so that offsets beyond 2 GB do not overflow. Record 3 of
  // length 128 starts at 256.
  const int64_t pos = static_cast<int64_t>(n - 1) * ch.record_length;
  std::string data = p.FileReadAt(ch.handle, pos, static_cast<size_t>(ch.record_length));
  data.resize(static_cast<size_t>(ch.record_length), ' ');
  // Moves on by a full record even when fewer bytes were read, so AtEnd is true after the last
  // record, a partial one included.
  ch.position = pos + ch.record_length;
  return data;
}

void PutRecord(Platform& p, int channel, int32_t n, std::string_view data) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kRandom});
  if (n < 1) throw PlatformError{kErrBadRecordNumber, ch.path};
  // Always exactly one record long, so a write never reaches into the next record nor leaves old
  // bytes at the end of this one.
  std::string record(data.substr(0, static_cast<size_t>(ch.record_length)));
  record.resize(static_cast<size_t>(ch.record_length), ' ');
  const int64_t pos = static_cast<int64_t>(n - 1) * ch.record_length;
  p.FileWriteAt(ch.handle, pos, record);
  ch.position = pos + ch.record_length;
}

int32_t RecordCount(Platform& p, int channel) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kRandom});
  // Counts whole records only: 300 bytes at length 128 give 2, although GetRecord still returns
  // the 44 bytes left over as record 3, padded.
  return static_cast<int32_t>(p.FileSize(ch.handle) / ch.record_length);
}

std::string GetBytes(Platform& p, int channel, int64_t pos, size_t len) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kBinary});
  if (pos < 1) throw PlatformError{kErrBadRecordNumber, ch.path};
  std::string data = p.FileReadAt(ch.handle, pos - 1, len);
  // Follows the bytes really read: asking for 4 at pos 9 of a 10-byte file gives 2 and leaves
  // position 10.
  ch.position = pos - 1 + static_cast<int64_t>(data.size());
  return data;
}

void PutBytes(Platform& p, int channel, int64_t pos, std::string_view data) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kBinary});
  if (pos < 1) throw PlatformError{kErrBadRecordNumber, ch.path};
  p.FileWriteAt(ch.handle, pos - 1, data);
  ch.position = pos - 1 + static_cast<int64_t>(data.size());
}

int64_t FileLength(Platform& p, int channel) {
  // Lists every mode, so the channel only has to be open.
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kInput, FileMode::kOutput, FileMode::kAppend,
                                             FileMode::kRandom, FileMode::kBinary});
  return p.FileSize(ch.handle);
}

void DeleteFile(Platform& p, const std::string& path) {
  if (!p.FileExists(path)) throw PlatformError{kErrFileNotFound, path};
  p.FileRemove(path);
}

void CutFile(Platform& p, int channel, int64_t length) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kOutput, FileMode::kAppend,
                                             FileMode::kRandom, FileMode::kBinary});
  p.FileTruncate(ch.handle, length);
  // Without this the next write would start beyond the new end and leave a gap. Cut to 300, a
  // position of 500 becomes 300, while one of 200 stays.
  if (ch.position > length) {
    ch.position = length;
    ch.column = 1;
  }
}

void SyncFile(Platform& p, int channel) {
  FileChannel& ch = OpenChannel(p, channel, {FileMode::kOutput, FileMode::kAppend,
                                             FileMode::kRandom, FileMode::kBinary});
  p.FileSync(ch.handle);
}

// The same folder as path, so the rename stays within one file system.
std::string TemporaryPathFor(const std::string& path) { return path + ".tmp"; }

void ReplaceFile(Platform& p, const std::string& path, std::string_view bytes) {
  const std::string temporary = TemporaryPathFor(path);
  int handle = -1;
  try {
    handle = p.FileOpen(temporary, FileAccess::kWrite);
    p.FileWriteAt(handle, 0, bytes);
    // Must come before the rename; otherwise a power failure could leave the new name on disk
    // without its bytes.
    p.FileSync(handle);
    const int closing = handle;
    // Cleared before the close, so that the handler below does not close the handle again when
    // FileClose throws.
    handle = -1;
    p.FileClose(closing);
    p.FileRename(temporary, path);
  } catch (const PlatformError&) {
    // The old file stays as it was; what was begun beside it goes.
    try {
      // Closed before the removal, as some systems refuse to remove an open file. A failure while
      // tidying up is swallowed, so the throw below passes on the first error.
      if (handle >= 0) p.FileClose(handle);
      if (p.FileExists(temporary)) p.FileRemove(temporary);
    } catch (const PlatformError&) {
    }
    throw;
  }
}

}  // namespace qm
