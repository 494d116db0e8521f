// What hub shows of a run: the values qmlink handed back in the block and the
// files of the package that the run wrote.
#ifndef QM_HUB_REPORT_H_
#define QM_HUB_REPORT_H_

#include <time.h>

#include <ostream>
#include <string>
#include <vector>

#include "hub/block_io.h"
#include "run/shared_block.h"

namespace hub {

// Bytes with those outside printable ASCII as "[code]", as the block's
// modem strings spell them.
std::string Printable(const std::string& bytes);

// The regular files of DIR, DIR/data and DIR/history (the block, hub's own
// records and the package's lock left out) last changed at or after since.
std::vector<std::string> FilesWrittenSince(const std::string& dir, timespec since);

// Whether the file at path exists and was last changed at or after since.
[[nodiscard]] bool WrittenSince(const std::string& path, timespec since);

// Prints TaskRecord, UpdateFlag, AutoRunCount and AbortMark of block (DIR's,
// as ReadBlock read it) and a "written" line for each file of DIR written at
// or after since.
void PrintHandBack(std::ostream& out, const std::string& dir, const qm::SharedBlock& block,
                   timespec since);

// The same as one JSON object: TaskRecord, UpdateFlag, AutoRunCount,
// AbortMark, LineError (null when empty) and "written", an object a file
// with its "path" and "bytes".
Json HandBackJson(const std::string& dir, const qm::SharedBlock& block, timespec since);

}  // namespace hub

#endif  // QM_HUB_REPORT_H_
