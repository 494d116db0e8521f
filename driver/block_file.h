// The block file that carries the shared block between the menu program and
// this program: a JSON object whose keys are the shared values' names. A text
// is a JSON string whose characters U+0000-U+00FF stand for the bytes of the
// PC code page; an integer is a JSON number in the 16-bit signed range. Keys
// this program does not know belong to the menu program and come back
// unchanged, in their order, as does every value the run did not change.
#ifndef QM_DRIVER_BLOCK_FILE_H_
#define QM_DRIVER_BLOCK_FILE_H_

#include <string>

#include <nlohmann/json.hpp>

#include "run/shared_block.h"

namespace qm {

// Arrays and objects nested deeper than this are refused: the block's own
// values nest two deep, the menu program's may nest far deeper and come back
// unchanged, but a value nested without end would exhaust the stack of
// whoever copies or writes it (the writer recurses, a level a frame).
inline constexpr int kMaxBlockNesting = 256;

// What LoadBlock read, kept to write the block back.
struct BlockFile {
  std::string path;
  nlohmann::ordered_json json;
  SharedBlock loaded;  // the values as received, to tell what the run changed
  unsigned mode = 0600;  // the file's permission bits
};

// Reads the block at path into block, and removes a temporary file that a
// write-back stopped in the middle left beside it (it holds the password). On
// failure returns false with one line in error naming the file and the key.
[[nodiscard]] bool LoadBlock(const std::string& path, SharedBlock& block, BlockFile& file,
                             std::string& error);

// Parses block text (no file access); error names the key, or the line and
// column of a syntax error. Refuses a value nested deeper than
// kMaxBlockNesting, a text longer than its use allows (its key and the bound
// named), and a path (IssueFile, DataPath, HistoryPath) holding a NUL byte.
[[nodiscard]] bool ParseBlock(const std::string& text, SharedBlock& block,
                              nlohmann::ordered_json& json, std::string& error);

// The JSON text of file.json with every value of block that differs from what
// was loaded put in place (new keys at the end).
std::string BlockText(const BlockFile& file, const SharedBlock& block);

// Writes the block back atomically (to TemporaryPathFor(path), the name
// every replaced file is first written under, synced, then a rename), with
// the permissions it had less any for others; a stop at any moment leaves the
// old block or the new one whole. On failure returns false with one line in
// error.
[[nodiscard]] bool SaveBlock(const BlockFile& file, const SharedBlock& block, std::string& error);

// Bytes to the JSON string form and back. FromJsonText fails (returns false)
// on a character above U+00FF.
std::string ToJsonText(const std::string& bytes);
[[nodiscard]] bool FromJsonText(const std::string& utf8, std::string& bytes);

}  // namespace qm

#endif  // QM_DRIVER_BLOCK_FILE_H_
