// The key script of the headless runner (and of a lesson link's keys): its tokens and its errors.
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <string>

namespace voltwise {
namespace {

TEST(KeyScript, TokensAndErrors) {
  const auto steps = parse_key_script("a{ENTER}{UP}{EXT q}{LBRACE}{IDLE 3}{SHOT x.png}\n{PGDN}");
  ASSERT_TRUE(steps.ok()) << steps.error();
  ASSERT_EQ(steps->size(), 8u);
  EXPECT_EQ((*steps)[0].key, Key::of('a'));
  EXPECT_EQ((*steps)[1].key, Key::Enter);
  EXPECT_EQ((*steps)[2].key, Key::Up);
  EXPECT_EQ((*steps)[3].key, Key::extended('q'));
  EXPECT_EQ((*steps)[4].key, Key::of('{'));
  EXPECT_EQ((*steps)[5].count, 3);
  EXPECT_EQ((*steps)[6].path, "x.png");
  EXPECT_EQ((*steps)[7].key, Key::PageDown);
  // Waits are bounded: a count that overflows would never end the run.
  const auto longest = parse_key_script("{IDLE 1000000}");
  ASSERT_TRUE(longest.ok()) << longest.error();
  for (const char* bad : {"{NOPE}", "{IDLE x}", "{ENTER", "}", "{IDLE 1000001}", "{IDLE -1}",
                          "{IDLE 99999999999999999999}"}) {
    const auto refused = parse_key_script(bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_FALSE(refused.error().empty());
  }
}

}  // namespace
}  // namespace voltwise
