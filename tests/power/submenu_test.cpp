// The power-supply sub-menu: start-up, navigation, the keys that leave, dispatch to the pages.
#include "power_support.h"

namespace voltwise {
namespace {

using namespace testing;

// Runs with no keys, so the checks see the menu as it first appears. The entries fill two columns,
// four on the left and three on the right, so row 7 of the right column has to be blank.
TEST(PowerSubmenu, StartsWithItsOwnListAndTheFirstEntryHighlighted) {
  const auto r = run_power("");
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 23, 36), "VOLTWISE 2000 POWER SUPPLY MENU V1.1");
  EXPECT_EQ(screen_text(s, 4, 4, 24, 4), "TRANSFORMERS - PRINCIPLE");  // red on the white bar
  EXPECT_EQ(screen_text(s, 7, 4, 28), "RECTIFIER - FULL-WAVE BRIDGE");
  EXPECT_EQ(screen_text(s, 4, 43, 31), "NEGATIVE AND DUAL-RAIL SUPPLIES");
  EXPECT_EQ(screen_text(s, 5, 43, 23), "POWER SUPPLY MISCELLANY");
  EXPECT_EQ(screen_text(s, 6, 43, 9), "MAIN MENU");
  EXPECT_EQ(screen_text(s, 7, 43, 34), std::string(34, ' '));
  EXPECT_EQ(screen_text(s, 23, 19, 44), "SELECT WITH CURSOR ARROWS THEN PRESS <ENTER>");
  EXPECT_EQ(screen_text(s, 24, 27, 27), "M AND Q ALSO CALL MAIN MENU");
  EXPECT_EQ(screen_text(s, 10, 35, 10), std::string(10, ' '));  // "SETTING UP" is gone
  EXPECT_EQ(submenu_highlight(s), 0);
  // The white bar behind the chosen entry: x 288 is still lit at this height and 289 is not, so a
  // right edge one pixel out fails.
  EXPECT_EQ(s.pixel(23, 43), 15);
  EXPECT_EQ(s.pixel(288, 55), 15);
  EXPECT_EQ(s.pixel(289, 55), 0);
  // The frame, and the title box 10 pixels wider than the main menu's.
  EXPECT_EQ(s.pixel(3, 3), 7);
  EXPECT_EQ(s.pixel(467, 20), 7);
  EXPECT_EQ(s.pixel(468, 20), 15);
}

// Entries count down the left column as 0 to 3 and on down the right as 4 to 6, so Right adds 4
// and Left takes 4 away. Two Downs and a Right give 2 + 4 = 6; Page Down and Right would give 7
// and stop at 6; Down and Left would give -3 and stop at 0. Up from 4 crosses to 3 in the other
// column.
TEST(PowerSubmenu, MovesAndClamps) {
  const struct {
    const char* keys;
    int expect;
  } cases[] = {
      {"{DOWN}{DOWN}{RIGHT}", 6},
      {"{PGDN}{RIGHT}", 6},
      {"{DOWN}{LEFT}", 0},
      {"{PGDN}", 3},
      {"{END}", 6},
      {"{END}{DOWN}", 6},
      {"{UP}", 0},
      {"{END}{HOME}", 0},
      {"{END}{PGUP}", 0},
      {"{END}{LEFT}", 2},
      {"{RIGHT}{UP}", 3},
      {"{DOWN}x7+{EXT Z}", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(submenu_highlight(*run_power(c.keys).screen), c.expect) << c.keys;
}

TEST(PowerSubmenu, MQAndMainMenuSwitchToTheMainMenuAndLeaveTheHandoffFile) {
  // End then Enter picks entry 6, MAIN MENU, which has to do the same as the letters.
  for (const char* keys : {"M", "m", "Q", "q", "{END}{ENTER}"}) {
    SuiteDir d;
    const std::string handoff = " 0\n 24\n 2\n 7\n";
    d.write("ZEMOPATH.TXT", handoff);
    const auto r = d.run("ZEMOJ001", keys);
    EXPECT_EQ(r.outcome.last_program, "ZEMOMENU") << keys;
    EXPECT_EQ(screen_text(*r.screen, 2, 25, 26), "KMT VOLTWISE 2000 PROGRAMS") << keys;
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff) << keys;
  }
  // Page Down's second byte is "Q", but it is an extended key.
  const auto r = run_power("{PGDN}");
  EXPECT_EQ(r.outcome.last_program, "ZEMOJ001");
  EXPECT_EQ(submenu_highlight(*r.screen), 3);
}

TEST(PowerSubmenu, EachEntryOpensItsTopicAndTheSelectionIsKeptOnReturn) {
  const struct {
    std::string keys;
    int row, column;
    const char* heading;
    int selection;
  } cases[] = {
      {kOpenTransformer, 2, 30, "TRANSFORMER PRINCIPLE", 0},
      {kOpenHalfWave, 2, 26, "HALF-WAVE RECTIFIER", 1},
      {kOpenBiPhase, 2, 22, "FULL-WAVE BI-PHASE RECTIFIER", 2},
      {kOpenBridge, 2, 22, " FULL-WAVE BRIDGE RECTIFIER", 3},
      {kOpenNegativeDual, 2, 22, "NEGATIVE AND DUAL-RAIL POWER SUPPLIES", 4},  // topic 5
      {kOpenMiscellany, 2, 29, "POWER SUPPLY MISCELLANY", 5},                  // topic 4
  };
  for (const auto& c : cases) {
    const std::string heading = c.heading;
    const auto opened = run_power(std::string(c.keys) + "{IDLE 1}");
    EXPECT_EQ(screen_text(*opened.screen, c.row, c.column, static_cast<int>(heading.size())),
              heading);
    // M on a topic page goes back only as far as this sub-menu, while M in the sub-menu goes on to
    // the main menu. So last_program must still be ZEMOJ001 here.
    const auto back = run_power(std::string(c.keys) + "{IDLE 1}M");
    EXPECT_EQ(submenu_highlight(*back.screen), c.selection) << c.heading;
    EXPECT_EQ(screen_text(*back.screen, 2, 23, 31), "VOLTWISE 2000 POWER SUPPLY MENU");
    EXPECT_EQ(back.outcome.last_program, "ZEMOJ001");
  }
}

}  // namespace
}  // namespace voltwise
