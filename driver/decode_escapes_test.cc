#include "driver/decode_escapes.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace qm {
namespace {

struct EscapeCase {
  std::string text;
  std::string decoded;
};

TEST(DecodeEscapesTest, ModemStrings) {
  const EscapeCase cases[] = {
      {"ATZ[13]", "ATZ\r"},
      {"AT&F[13]", "AT&F\r"},
      {"AT[13]Z[13]", "AT\rZ\r"},
      {"[13][10]", "\r\n"},
      {"ATDT[ 13 ]", "ATDT\r"},
      {"[1 3]", "\r"},  // blanks inside the number are skipped
      {"[+13]", "\r"},
      {"[013]", "\r"},
      {"[12.6]", "\r"},    // rounded
      {"[12.5]", "\x0c"},  // halves go to the even code
      {"[13.5]", "\x0e"},
      {"[12.51]", "\r"},
      {"[13abc]", "\r"},  // the rest up to "]" goes with the escape
      {"[255]", "\xff"},
      {"[-0.4]", std::string(1, '\0')},
      {"[]", std::string(1, '\0')},
      {"[x]", std::string(1, '\0')},
      {"[-]", std::string(1, '\0')},
      {"ATZ", "ATZ"},
      {"", ""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(DecodeEscapes(c.text), c.decoded) << c.text;
}

TEST(DecodeEscapesTest, MadeCharactersAreDecodedAgain) {
  const EscapeCase cases[] = {
      {"[91]13]", "\r"},                                // "[" made, then "[13]"
      {"AT[91]13]Z", "AT\rZ"}, {"[91]91]10]]", "\n]"},  // "[", "[" again, then "[10]"
      {"[91]93]", "]"},        {"[91]", "["},
      {"[93]", "]"},           {"[13[93]", "\r"},  // the first "]" ends the escape
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(DecodeEscapes(c.text), c.decoded) << c.text;
}

TEST(DecodeEscapesTest, TextThatIsNoEscapeStaysAsItStands) {
  const EscapeCase cases[] = {
      {"AT[13", "AT[13"},
      {"[[[", "[[["},
      {"]]]", "]]]"},
      {"A]B[13", "A]B[13"},  // "]" before "[" closes nothing
      {"A]B[13]", "A]B\r"},
      {"][13]", "]\r"},
      {"[300]", "[300]"},
      {"[256]", "[256]"},
      {"[255.5]", "[255.5]"},  // rounds to 256
      {"[-5]", "[-5]"},
      {"[-0.6]", "[-0.6]"},
      {"[300][13]", "[300]\r"},
      {"[300[13]", "[300\r"},  // the refused "[" is passed over
      {"[99999999999999999999999]", "[99999999999999999999999]"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(DecodeEscapes(c.text), c.decoded) << c.text;
}

TEST(DecodeEscapesTest, LongTexts) {
  std::string many, expected;
  for (int i = 0; i < 50000; ++i) {
    many += "[13]";
    expected += '\r';
  }
  EXPECT_EQ(DecodeEscapes(many), expected);

  // Refused escapes sharing one far "]", and "[" made again and again.
  std::string refused, chain = "[";
  for (int i = 0; i < 50000; ++i) {
    refused += "[300";
    chain += "91]";
  }
  EXPECT_EQ(DecodeEscapes(refused + "]"), refused + "]");
  EXPECT_EQ(DecodeEscapes(chain + "13]"), "\r");
}

// The decoding steps as a reader would follow them on paper: find the first
// "[" not yet passed over and the first "]" after it, and either replace the
// two and what lies between by the character or pass the "[" over, starting
// again from the beginning each time.
std::string DecodeByHand(std::string text) {
  std::vector<bool> passed(text.size(), false);
  const size_t most_rounds = 2 * text.size() + 2;
  for (size_t rounds = 0;; ++rounds) {
    // Each round shortens the text or passes a "[" over.
    if (rounds > most_rounds) {
      ADD_FAILURE() << "no end";
      return text;
    }
    size_t a = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '[' && !passed[i]) {
        a = i;
        break;
      }
    }
    if (a == std::string::npos) return text;
    const size_t b = text.find(']', a + 1);
    if (b == std::string::npos) return text;
    std::string number;
    bool sign_allowed = true;
    for (size_t i = a + 1; i < b; ++i) {
      const char c = text[i];
      if (c == ' ') continue;
      if ((c == '-' || c == '+') && sign_allowed) {
        number += c;
      } else if ((c >= '0' && c <= '9') || (c == '.' && number.find('.') == std::string::npos)) {
        number += c;
      } else {
        break;
      }
      sign_allowed = false;
    }
    double value = 0;
    if (number.find_first_of("0123456789") != std::string::npos) {
      value = std::nearbyint(std::strtod(number.c_str(), nullptr));
    }
    if (value < 0 || value > 255) {
      passed[a] = true;
      continue;
    }
    text = text.substr(0, a) + static_cast<char>(static_cast<int>(value)) + text.substr(b + 1);
    std::vector<bool> kept(passed.begin(), passed.begin() + a);
    kept.push_back(false);
    kept.insert(kept.end(), passed.begin() + b + 1, passed.end());
    passed = kept;
  }
}

TEST(DecodeEscapesTest, RandomTextsEndAndMatchTheStepsByHand) {
  // Few characters, so that brackets, digits and made brackets meet often.
  const std::string alphabet = "[[]]]0123456789 .-+A";
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const size_t length = random() % 24;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    if (round % 4 == 0) text += "[91]";
    if (round % 5 == 0) text += "93]";
    const std::string decoded = DecodeEscapes(text);
    ASSERT_LE(decoded.size(), text.size()) << text;
    ASSERT_EQ(decoded, DecodeByHand(text)) << text;
  }
}

TEST(DecodeEscapesTest, RandomBytesEnd) {
  std::mt19937 random(54321);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const size_t length = random() % 300;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(random() % 256);
    ASSERT_LE(DecodeEscapes(text).size(), text.size());
  }
}

}  // namespace
}  // namespace qm
