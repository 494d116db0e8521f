/*
 * Runs tables of input and expected result through the functions that read and write numbers, each
 * loop printing the input of a failing case. Field reading is held to what it accepts, where it
 * stops, its zero result and its upper limit; plain reading to the narrower form without
 * separators or fractions; writing to the shortest text with its sign position. The last test
 * joins both directions, so a change to the written form that the readers cannot follow fails
 * there.
 */
#include "platform/parse_value.h"

#include <cmath>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace qm {
namespace {

struct ValueCase {
  const char* text;
  float value;
};

TEST(ParseValueTest, PriceAndVolumeFields) {
  // The sign covers the whole number and its fraction together: "-45 3/8" is -(45 + 0.375), not
  // -45 + 0.375 = -44.625.
  const ValueCase cases[] = {
      {"45", 45.0f},
      {"   45.375  ", 45.375f},
      {"+3.5", 3.5f},
      {"-2.25", -2.25f},
      {".5", 0.5f},
      {"-.125", -0.125f},
      {"45.", 45.0f},
      {"1,234,500", 1234500.0f},
      {" 12,345.5", 12345.5f},
      {"45 3/8", 45.375f},
      {"45   1/16", 45.0625f},
      {"-45 3/8", -45.375f},
      {"3/8", 0.375f},
      {"-1/2", -0.5f},
      {"+7/8", 0.875f},
      {"1,234 1/2", 1234.5f},
      {"0", 0.0f},
      {"007", 7.0f},
  };
  // EXPECT_FLOAT_EQ lets the two singles differ by up to four units in the last place;
  // WrittenNumbersReadBack compares exactly.
  for (const ValueCase& c : cases) EXPECT_FLOAT_EQ(ParseValue(c.text), c.value) << c.text;
}

TEST(ParseValueTest, TrailingTextAndDoubtfulSeparatorsStopTheNumber) {
  // Each comma is judged by itself: in "1,234,5" the first has three digits after it and is taken,
  // the second has one and ends the number at 1234.
  const ValueCase cases[] = {
      {"12,5", 12.0f},   // not a thousands group
      {"1,2345", 1.0f},  // four digits after the comma
      {",123", 0.0f},    // no digit before the comma
      {"1,234,5", 1234.0f}, {"12 NOT TRADED", 12.0f},
      {"45 3", 45.0f},  // no fraction without "/"
      {"45 3/", 45.0f},     {"45 /8", 45.0f},
      {"45 3/0", 45.0f},                          // denominator 0: no fraction
      {"3/0", 3.0f},        {"45.5 3/8", 45.5f},  // a decimal has no fraction after it
      {"45-3/8", 45.0f},    {"12.5.6", 12.5f},
      {"1e5", 1.0f},  // no exponents
      {"12*", 12.0f},
  };
  for (const ValueCase& c : cases) EXPECT_FLOAT_EQ(ParseValue(c.text), c.value) << c.text;
}

TEST(ParseValueTest, NoNumberGivesZero) {
  const char* cases[] = {"",   "     ", "NA",    "-",  "+",   ".",
                         "-.", "- 5",   "  N/A", "/8", "$12", "\xff"};
  for (const char* text : cases) {
    const float value = ParseValue(text);
    // -0 equals 0 in this comparison, so only the sign bit below shows whether a lone "-" has left
    // its sign on the result.
    EXPECT_EQ(value, 0.0f) << text;
    EXPECT_FALSE(std::signbit(value)) << text;
  }
}

TEST(ParseValueTest, NeverReadsPastTheEndOfTheField) {
  // The field is a view into a longer text; what follows it must not count.
  const std::string page = "45 3/8   1,234";
  // The views end after "45", "45 3" and "45 3/"; one byte read too far in the last would make it
  // 45.375.
  EXPECT_FLOAT_EQ(ParseValue(std::string_view(page).substr(0, 2)), 45.0f);
  EXPECT_FLOAT_EQ(ParseValue(std::string_view(page).substr(0, 4)), 45.0f);
  EXPECT_FLOAT_EQ(ParseValue(std::string_view(page).substr(0, 5)), 45.0f);
  // This view is "1,23": two digits after the comma make no group. Reading on to the "4" would
  // give 1234.
  EXPECT_FLOAT_EQ(ParseValue(std::string_view(page).substr(9, 4)), 1.0f);
  EXPECT_FLOAT_EQ(ParseValue(std::string_view(page).substr(9, 3)), 1.0f);
}

TEST(ParseValueTest, HugeValuesAreHeldAtTheLargestSingle) {
  // Sixty nines are too large for a single but fit a double, while the 400 below overflow a double
  // as well, so the limit has to hold in both cases.
  const std::string big(60, '9');
  EXPECT_EQ(ParseValue(big), std::numeric_limits<float>::max());
  EXPECT_EQ(ParseValue("-" + big), -std::numeric_limits<float>::max());
  EXPECT_EQ(ParseValue(std::string(400, '9')), std::numeric_limits<float>::max());
}

struct NumberCase {
  const char* text;
  double value;
};

TEST(ParseNumberTest, PlainNumberAtTheStart) {
  // The comparison is exact: 2147483647 needs 31 bits, and a detour through a single with its 24
  // would return 2147483648.
  const NumberCase cases[] = {
      {"  42", 42},
      {"-3.5abc", -3.5},
      {"+.25", 0.25},
      {"12,5", 12},
      {"3/8", 3},
      {"45 3/8", 45},
      {"20261222", 20261222},
      {"2147483647", 2147483647.0},
      {"1e3", 1},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
  EXPECT_FALSE(std::signbit(ParseNumber("-0")));
}

struct TextCase {
  double value;
  const char* text;
};

TEST(NumberTextTest, DoublesInShortestFormWithSignPosition) {
  // 1e7 and 1e20 are shorter with an exponent, so these cases fail if the writer picks the
  // shortest of all notations instead of the shortest plain one.
  const TextCase cases[] = {
      {0.5, " .5"},
      {12, " 12"},
      {-0.25, "-.25"},
      {45.375, " 45.375"},
      {0, " 0"},
      {-0.0, " 0"},
      {-12, "-12"},
      {1e7, " 10000000"},
      {0.001, " .001"},
      {123456789.25, " 123456789.25"},
      {0.1, " .1"},
      {-1, "-1"},
      {1e20, " 100000000000000000000"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), " inf");
  EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(NumberTextTest, SinglesUseTheShortestTextOfTheSingle) {
  struct Case {
    float value;
    const char* text;
  };
  // Widened to a double, 45.1f is 45.099998474121094, which is the text that would appear if the
  // float form passed its value on to the double form.
  const Case cases[] = {
      {45.1f, " 45.1"},
      {0.1f, " .1"},
      {-0.3f, "-.3"},
      {45.375f, " 45.375"},
      {1234500.0f, " 1234500"},
      {16777216.0f, " 16777216"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {-1.5f, "-1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberTextTest, WholeNumbers) {
  EXPECT_EQ(NumberText(int32_t{0}), " 0");
  // An int16_t promotes to int, which makes the whole-number form the best match; no cast is
  // needed at the call.
  EXPECT_EQ(NumberText(int16_t{7}), " 7");
  EXPECT_EQ(NumberText(int32_t{-15}), "-15");
  EXPECT_EQ(NumberText(int32_t{2147483647}), " 2147483647");
}

TEST(NumberTextTest, WrittenNumbersReadBack) {
  const float values[] = {45.1f, 0.375f, -17.875f, 1234567.0f, 0.0001f, 99.99f};
  for (float v : values) {
    const std::string text = NumberText(v);
    // Exact equality is meant here: the shortest text must still carry enough digits to pick out
    // the same single.
    EXPECT_EQ(ParseValue(text), v) << text;
    EXPECT_EQ(static_cast<float>(ParseNumber(text)), v) << text;
  }
}

}  // namespace
}  // namespace qm
