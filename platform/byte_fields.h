// Little-endian integers inside the byte strings of the package's binary
// records (issue records, price records, history entries): one pair of
// routines per width, so that every record reads and writes them alike.
#ifndef QM_PLATFORM_BYTE_FIELDS_H_
#define QM_PLATFORM_BYTE_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The 16-bit signed integer at bytes at, at + 1 of b (which must hold them).
inline int16_t GetInt16(std::string_view b, size_t at) {
  const auto lo = static_cast<uint16_t>(static_cast<unsigned char>(b[at]));
  const auto hi = static_cast<uint16_t>(static_cast<unsigned char>(b[at + 1]));
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// Writes v over bytes at, at + 1 of b (which must hold them).
inline void PutInt16(std::string& b, size_t at, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  b[at] = static_cast<char>(u & 0xff);
  b[at + 1] = static_cast<char>(u >> 8);
}

// The 32-bit unsigned integer at bytes at to at + 3 of b.
inline uint32_t GetUint32(std::string_view b, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
  return u;
}

// Writes u over bytes at to at + 3 of b.
inline void PutUint32(std::string& b, size_t at, uint32_t u) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

}  // namespace qm

#endif  // QM_PLATFORM_BYTE_FIELDS_H_
