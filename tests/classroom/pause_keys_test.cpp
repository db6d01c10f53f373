// Pause (and F9) around the keys a student types: pressed while a program starts, while a page
// is left, or many times quickly, it holds the page and lets it go on, and every key typed still
// reaches the page once, in order: the screens and the pages visited are those of the same keys
// without the pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

TEST(PauseKeys, PressedAroundPageChangesLosesAndRepeatsNoKey) {
  // From the top of the menu to "ZENER DIODE", a program switch.
  const std::string to_zener = "{HOME}" + repeat("{DOWN}", 9) + "{ENTER}";
  struct Case {
    const char* what;
    std::string with_pauses, plain;
  };
  const std::vector<Case> cases = {
      {"held and let go while the program starts", to_zener + "{F9}{F9}{DOWN}++",
       to_zener + "{DOWN}++"},
      {"held while the program starts, ended by a key", to_zener + "{PAUSE}{DOWN}++",
       to_zener + "{DOWN}++"},
      {"Pause and F9 alike", to_zener + "{PAUSE}{F9}{F9}{PAUSE}+", to_zener + "+"},
      {"six presses quickly", to_zener + "{IDLE 3}" + repeat("{F9}", 6) + "+-+",
       to_zener + "{IDLE 3}+-+"},
      {"seven presses quickly, the key after them ends the pause",
       to_zener + "{IDLE 3}" + repeat("{F9}", 7) + "+-+", to_zener + "{IDLE 3}+-+"},
      {"held while the page is left for the menu", to_zener + "{IDLE 3}+M{F9}{F9}{ENTER}+",
       to_zener + "{IDLE 3}+M{ENTER}+"},
      {"held while the menu is left for the page", to_zener + "{IDLE 3}M{ENTER}{PAUSE}{RESUME}-",
       to_zener + "{IDLE 3}M{ENTER}-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SuiteDir paused_dir, plain_dir;
    const auto paused = paused_dir.run("ZEMOMENU", c.with_pauses + "{IDLE 3}");
    const auto plain = plain_dir.run("ZEMOMENU", c.plain + "{IDLE 3}");
    ASSERT_EQ(paused.exit_status, 0) << paused.message;
    ASSERT_EQ(plain.exit_status, 0) << plain.message;
    EXPECT_EQ(paused.page_titles, plain.page_titles);
    EXPECT_TRUE(paused.screen->pixels() == plain.screen->pixels());
    // The hand-off file the module wrote back, the menu's choice in it.
    EXPECT_EQ(paused_dir.read("ZEMOPATH.TXT"), plain_dir.read("ZEMOPATH.TXT"));
  }
}

}  // namespace
}  // namespace voltwise
