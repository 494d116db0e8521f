/*
 * Checks FileStem from three sides: a table of names with known stems, names that leave no usable
 * character and so fall back to the hash, and a sweep over byte values that checks only the form
 * of the result.
 */
#include "platform/file_stem.h"

#include <set>
#include <string>

#include "gtest/gtest.h"

namespace qm {
namespace {

struct StemCase {
  std::string name;
  std::string stem;
};

TEST(FileStemTest, KeepsSafeCharactersInUpperCase) {
  // Among these are names longer than 8 characters, where the cut counts kept characters only, so
  // the dots in "A.B.C" take no room.
  const StemCase cases[] = {
      {"IBM     ", "IBM"},
      {"  IBM   ", "IBM"},
      {"ibm", "IBM"},
      {"BRK-A   ", "BRK-A"},
      {"GM_PR   ", "GM_PR"},
      {"A/B", "AB"},
      {"../../etc", "ETC"},
      {"..\\..\\WIN", "WIN"},
      {"C:AUTOEX", "CAUTOEX"},
      {"GM A    ", "GMA"},
      {"S&P.500 ", "SP500"},
      {"ABCDEFGHIJKL", "ABCDEFGH"},
      {"A.B.C.D.E.F.G.H.I", "ABCDEFGH"},
      {std::string{'\x8e', 'B', 'C', '\xe9', 'D'}, "BCD"},
      {std::string("AB\0CD", 5), "ABCD"},
  };
  for (const StemCase& c : cases) EXPECT_EQ(FileStem(c.name), c.stem) << c.name;
}

TEST(FileStemTest, NamesWithNothingSafeGetAStableHashedStem) {
  const std::string names[] = {"",  "        ", "........", ".",    "..",
                               "/", "&&&&",     "\xff\xfe", "  . ", "$$$$$$$$"};
  std::set<std::string> stems;
  for (const std::string& name : names) {
    const std::string stem = FileStem(name);
    // ASSERT ends the test here, before stem[0] is read from a stem that could be empty.
    ASSERT_EQ(stem.size(), kMaxStemLength) << name;
    EXPECT_EQ(stem[0], '_') << name;
    EXPECT_EQ(stem.find_first_not_of("_0123456789ABCDEF"), std::string::npos) << stem;
    EXPECT_EQ(FileStem(name), stem) << name;
    stems.insert(stem);
  }
  // Blank padding does not change the name; "" and "        " are one name,
  // as are "." and "  . ".
  EXPECT_EQ(FileStem(""), FileStem("        "));
  EXPECT_EQ(FileStem("."), FileStem("  . "));
  // Ten names with two equal pairs leave eight stems; a hash collision between different names
  // would fail here.
  EXPECT_EQ(stems.size(), std::size(names) - 2);
}

TEST(FileStemTest, EveryByteGivesASafeNonEmptyStem) {
  for (int a = 0; a < 256; ++a) {
    // Steps of 15 run from 0 to 255 exactly, so both ends of the byte range are tried.
    for (int b = 0; b < 256; b += 15) {
      const std::string name = {static_cast<char>(a), static_cast<char>(b), '.', '/'};
      const std::string stem = FileStem(name);
      ASSERT_FALSE(stem.empty()) << a << " " << b;
      ASSERT_LE(stem.size(), kMaxStemLength);
      ASSERT_EQ(stem.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"), std::string::npos)
          << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace qm
