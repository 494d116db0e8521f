#include "platform/line_settings.h"

#include <cstdlib>

#include "gtest/gtest.h"

namespace qm {
namespace {

struct Accepted {
  const char* text;
  int16_t port;
  int32_t baud;
  char parity;
  int16_t data_bits;
  int16_t stop_bits;
};

TEST(LineSettingsTest, AcceptedTexts) {
  const Accepted cases[] = {
      {"com1:2400,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS", 1, 2400, 'E', 7, 1},
      {"COM2:1200,E,7,1,BIN,CD0,CS0,DS0,RB8192,RS", 2, 1200, 'E', 7, 1},
      {"Com99:115200,n,8,2", 99, 115200, 'N', 8, 2},
      {"com3:75,O,5,1", 3, 75, 'O', 5, 1},
      {"com4:300,M,6,1", 4, 300, 'M', 6, 1},
      {"com5:9600,S,8,1", 5, 9600, 'S', 8, 1},
      {"com1:", 1, 300, 'E', 7, 1},          // every field defaults
      {"com1:1200", 1, 1200, 'E', 7, 1},
      {"com1:,,8", 1, 300, 'E', 8, 1},       // empty fields default
      {"com 1 : 2400 , E , 7 , 1", 1, 2400, 'E', 7, 1},  // blanks around fields
  };
  for (const Accepted& c : cases) {
    LineSettings s;
    ASSERT_TRUE(ParseOpenText(c.text, s)) << c.text;
    EXPECT_EQ(s.port, c.port) << c.text;
    EXPECT_EQ(s.baud, c.baud) << c.text;
    EXPECT_EQ(s.parity, c.parity) << c.text;
    EXPECT_EQ(s.data_bits, c.data_bits) << c.text;
    EXPECT_EQ(s.stop_bits, c.stop_bits) << c.text;
  }
}

TEST(LineSettingsTest, OptionsAreKept) {
  LineSettings s;
  ASSERT_TRUE(ParseOpenText("com1:2400,E,7,1,ASC,CD10,CS250,DS1000,RB512,TB64,LF,OP5,RS", s));
  EXPECT_FALSE(s.binary);
  EXPECT_EQ(s.cd_timeout_ms, 10);
  EXPECT_EQ(s.cs_timeout_ms, 250);
  EXPECT_EQ(s.ds_timeout_ms, 1000);
  EXPECT_EQ(s.receive_buffer, 512);
  EXPECT_TRUE(s.rts_suppressed);

  ASSERT_TRUE(ParseOpenText("com1:2400,E,7,1,asc,bin,rb8192", s));
  EXPECT_TRUE(s.binary);  // the last of BIN and ASC counts
  EXPECT_EQ(s.receive_buffer, 8192);
  EXPECT_FALSE(s.rts_suppressed);
}

TEST(LineSettingsTest, MalformedTextsAreRejectedAndLeaveSettingsAlone) {
  const char* const cases[] = {
      "",
      "com1",                      // no colon
      "lpt1:2400",                 // not a com port
      "com:2400",                  // no port number
      "com0:2400",                 // port below 1
      "com100:2400",               // port above 99
      "com1x:2400",
      "com1:2401,E,7,1",           // not a standard speed
      "com1:2400x,E,7,1",
      "com1:-300,E,7,1",
      "com1:2400,X,7,1",           // unknown parity
      "com1:2400,EE,7,1",
      "com1:2400,E,4,1",           // data bits outside 5-8
      "com1:2400,E,9,1",
      "com1:2400,E,7,3",           // stop bits not 1 or 2
      "com1:2400,E,7,0",
      "com1:2400,E,7,1,XYZ",       // unknown option
      "com1:2400,E,7,1,CD",        // option without its number
      "com1:2400,E,7,1,CDx",
      "com1:2400,E,7,1,RB0",       // an empty receive buffer
      "com1:2400,E,7,1,CS70000",   // beyond what the option takes
      "com1:2400,E,7,1,BIN,",      // empty option
      "com1:2400,BIN",             // an option where the parity belongs
  };
  for (const char* text : cases) {
    LineSettings s;
    s.port = 42;
    s.baud = 4800;
    EXPECT_FALSE(ParseOpenText(text, s)) << text;
    EXPECT_EQ(s.port, 42) << text;
    EXPECT_EQ(s.baud, 4800) << text;
  }
}

TEST(LineSettingsTest, TargetComesFromTheEnvironmentOrTheSerialDevice) {
  ::unsetenv("QMLINK_COM7");
  ::unsetenv("QMLINK_COM1");
  EXPECT_EQ(LineTarget(7), "/dev/ttyS6");
  EXPECT_EQ(LineTarget(1), "/dev/ttyS0");
  ::setenv("QMLINK_COM7", "exec:cat", 1);
  EXPECT_EQ(LineTarget(7), "exec:cat");
  EXPECT_EQ(LineTarget(1), "/dev/ttyS0");  // only the named port is redirected
  ::unsetenv("QMLINK_COM7");
}

}  // namespace
}  // namespace qm
