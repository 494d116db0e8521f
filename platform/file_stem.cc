#include "platform/file_stem.h"

#include <cstdint>

namespace qm {

namespace {

bool IsStemCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// FNV-1a: small, fixed and the same on every platform, so a stem made from
// a hash names the same file on every run.
uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string FileStem(std::string_view issue_name) {
  std::string stem;
  for (char c : issue_name) {
    if (stem.size() == kMaxStemLength) break;
    if (!IsStemCharacter(c)) continue;
    stem.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (!stem.empty()) return stem;

  // Blank padding is not part of the name: "" and "        " share a stem.
  const size_t first = issue_name.find_first_not_of(' ');
  const std::string_view trimmed =
      first == std::string_view::npos
          ? std::string_view()
          : issue_name.substr(first, issue_name.find_last_not_of(' ') - first + 1);
  static const char kHex[] = "0123456789ABCDEF";
  const uint32_t hash = NameHash(trimmed);
  char hashed[kMaxStemLength];
  hashed[0] = '_';
  for (size_t i = 1; i < kMaxStemLength; ++i) {
    hashed[i] = kHex[(hash >> (4 * (kMaxStemLength - 1 - i))) & 0xF];
  }
  return std::string(hashed, kMaxStemLength);
}

}  // namespace qm
