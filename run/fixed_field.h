// The fixed-width text fields of the package's records: a value blank-padded
// or cut to the field's width, as every record of the files writes it.
#ifndef QM_RUN_FIXED_FIELD_H_
#define QM_RUN_FIXED_FIELD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

inline std::string FixedField(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace qm

#endif  // QM_RUN_FIXED_FIELD_H_
