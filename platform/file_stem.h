// The stem of an issue's price history file name. Issue names come from the
// user and from service data, so the stem keeps only characters that are safe
// in a file name on every system: no name can reach outside the history folder.
#ifndef QM_PLATFORM_FILE_STEM_H_
#define QM_PLATFORM_FILE_STEM_H_

#include <string>
#include <string_view>

namespace qm {

inline constexpr size_t kMaxStemLength = 8;

// The stem for an issue name (normally its 8-character, blank-padded field):
// its ASCII letters, digits, "_" and "-" in order, letters in upper case so
// that "ibm" and "IBM" share one file, cut to 8 characters. Everything else,
// blanks, ".", "/", "\\", ":" and bytes above 127 included, is dropped. When
// nothing is left, the stem is "_" and 7 hexadecimal digits of a hash of the
// name without its surrounding blanks, so it is never empty, the same on every
// run, and different for most different names.
std::string FileStem(std::string_view issue_name);

}  // namespace qm

#endif  // QM_PLATFORM_FILE_STEM_H_
