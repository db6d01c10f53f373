// ZEMOE001's start-up, dispatch and return to the menu.
#include "interface_support.h"

namespace voltwise {
namespace {

using namespace testing;

TEST(InterfaceStartup, UnknownTopicGoesBackAtOnceWithTheFileRewritten) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", "6\n  15x\n2\n3\n");
  const auto r = d.run("ZEMOE001", "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_TRUE(went_to_menu(r));
  // Items 1 and 2 as read (leading blanks skipped), 3 and 4 as number texts.
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "6\n15x\n 2\n 3\n");
  // 0 to the port at start-up and again on leaving.
  EXPECT_EQ(writes_to(r, kBase2), (std::vector<int>{0, 0}));
  EXPECT_EQ(r.port_writes.size(), 2u);
}

TEST(InterfaceStartup, TopicsOutsideZeroToFiveReturn) {
  for (const char* topic : {"-1", "2.5", "99"}) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", std::string(topic) + "\n 11\n 0\n 0\n");
    const auto r = d.run("ZEMOE001", "");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_TRUE(went_to_menu(r)) << topic;
  }
}

TEST(InterfaceStartup, EmptyFirstItemOpensTheDisplayPage) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", "\n 10\n 0\n 0\n");
  const auto r = d.run("ZEMOE001", "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(r.outcome.last_program, "ZEMOE001");
  EXPECT_EQ(screen_text(*r.screen, 2, 20, 42), "DISPLAY/SET DATA ON PARALLEL PORT AT &H378");
  // The frame stands.
  EXPECT_EQ(r.screen->pixel(3, 3), 7);
  EXPECT_EQ(r.screen->pixel(5, 5), 15);
}

// A port number or input line outside its range is taken as 0 before it reaches the port or a
// mask, and goes back to the file as 0.
TEST(InterfaceStartup, PortAndLineOutsideTheirRangesAreTakenAsZero) {
  struct Case {
    const char* port;
    const char* line;
  };
  for (const Case c : {Case{"3", "5"}, Case{"-1", "-2"}, Case{"&H378", "40"}}) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", std::string(" 1\n 11\n") + c.port + "\n" + c.line + "\n");
    const auto r = d.run("ZEMOE001", "M");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(writes_to(r, kBase0), (std::vector<int>{0, 0})) << c.port;
    EXPECT_EQ(r.port_writes.size(), 2u);
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), "1\n11\n 0\n 0\n") << c.port;
    // The frequency counter shows the first port and its star stands under input 0.
    d.write("ZEMOPATH.TXT", std::string(" 1\n 11\n") + c.port + "\n" + c.line + "\n");
    const auto shown = d.run("ZEMOE001", "");
    EXPECT_EQ(screen_text(*shown.screen, 2, 61, 5), "&H378") << c.port;
    EXPECT_EQ(screen_text(*shown.screen, 12, 40, 11), "        *  ") << c.line;
    EXPECT_EQ(screen_text(*shown.screen, 7, 40, 3), "8  ") << c.line;
  }
}

TEST(InterfaceStartup, MissingBitTableEndsWithTheFileServicesMessage) {
  SuiteDir d;
  d.remove("ZEMOBIN");
  d.write("ZEMOPATH.TXT", handoff(0, kFirstEntry));
  const auto r = d.run("ZEMOE001", "");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.message.find("ZEMOBIN"), std::string::npos) << r.message;
  EXPECT_EQ(r.message.find('\n'), std::string::npos);
}

TEST(InterfaceStartup, MalformedBitTableEntryIsNamed) {
  SuiteDir d;
  std::string text = d.read("ZEMOBIN");
  text.replace(text.find("0 0 0 0 0 1 0 1"), 15, "0 0 0 0 0 1 0 2");  // entry 5, item 6
  d.write("ZEMOBIN", text);
  d.write("ZEMOPATH.TXT", handoff(0, kFirstEntry));
  const auto r = d.run("ZEMOE001", "");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.message,
            "ZEMOE001: ZEMOBIN: item 6 is not eight digits 0 or 1 separated by single blanks");
}

TEST(InterfaceStartup, BitTableHoldsEveryByteMostSignificantBitFirst) {
  SuiteDir d;
  const std::string text = d.read("ZEMOBIN");
  std::string expected;
  for (int v = 0; v < 256; ++v) {
    for (int bit = 7; bit >= 0; --bit) {
      expected += static_cast<char>('0' + ((v >> bit) & 1));
      expected += bit ? " " : "\n";
    }
  }
  EXPECT_EQ(text, expected);
}

TEST(InterfaceStartup, MenuKeyWritesThePortAndLineInForce) {
  SuiteDir d;
  const auto r = run_topic(d, 1, "BBPm", "", 1, 2);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_TRUE(went_to_menu(r));
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "1\n11\n 2\n 4\n");
  // 0 to the first port at start-up; 0 to the new port on leaving.
  EXPECT_EQ(writes_to(r, kBase1), (std::vector<int>{0}));
  EXPECT_EQ(writes_to(r, kBase2), (std::vector<int>{0}));
}

}  // namespace
}  // namespace voltwise
