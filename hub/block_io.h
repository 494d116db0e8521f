// The package's files as hub reads and writes them: block.json read whole and
// parsed as qmlink parses it, and every file hub rewrites (the block, the
// issue file) written beside itself and renamed into place, so that a kill at
// any moment leaves the old file or the new one, never a part of either.
#ifndef QM_HUB_BLOCK_IO_H_
#define QM_HUB_BLOCK_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "run/shared_block.h"

namespace hub {

using Json = nlohmann::ordered_json;

inline constexpr const char* kBlockName = "block.json";

// The whole file at path; false when it cannot be read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& out);

// Where WriteFileReplacing may be stopped as a kill would stop it: before
// each of these steps, with the bytes of the new file written so far.
enum class WriteStep : int8_t {
  kCreate = 0,  // the temporary file beside the target
  kWrite = 1,   // each piece of the data
  kSync = 2,
  kClose = 3,
  kRename = 4,  // the temporary file over the target
  kDone = 5,    // after the rename
};
// Returns false to stop the write there, leaving what a kill would leave.
using WriteStop = std::function<bool(WriteStep step, size_t written)>;

// Writes data to path through a temporary file beside it (path + ".XXXXXX")
// that is synced and renamed over path. A new file gets mode; an existing one
// keeps its permission bits, less any for others when mode has none for them.
// Temporaries left by a killed write are removed first (they may hold the
// password). Returns false with one line in error naming the file, or when
// stop stopped it.
[[nodiscard]] bool WriteFileReplacing(const std::string& path, const std::string& data,
                                      mode_t mode, std::string& error,
                                      const WriteStop& stop = nullptr);

// Removes the temporaries of path that a killed write left beside it.
void RemoveLeftoverTemporaries(const std::string& path);

// Reads and parses DIR/block.json. On failure returns false with one line in
// error naming the file (and the key, as qmlink would).
[[nodiscard]] bool ReadBlock(const std::string& dir, qm::SharedBlock& block, Json& json,
                             std::string& error);

// Writes json as DIR/block.json, private to its owner.
[[nodiscard]] bool WriteBlock(const std::string& dir, const Json& json, std::string& error);

}  // namespace hub

#endif  // QM_HUB_BLOCK_IO_H_
