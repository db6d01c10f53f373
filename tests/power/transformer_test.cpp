// The transformer principle page, through the headless runner, and its winding routines on a
// bare screen.
#include <cmath>
#include <cstring>

#include "common/screen.h"
#include "power/drawing.h"
#include "power/module.h"
#include "power_support.h"

namespace voltwise {
namespace {

using namespace testing;

std::string open_transformer(const std::string& keys) {
  return std::string(kOpenTransformer) + "{IDLE 1}" + keys;
}

// The secondary's upper lead for 13 turns (row 9) lies at y 129, for 9 turns (row 10) at y 143;
// the primary's the same, to the left of the core.
bool secondary_lead_at(const Screen& s, int y) { return s.pixel(346, y) == 15; }
bool primary_lead_at(const Screen& s, int y) { return s.pixel(292, y) == 15; }

TEST(TransformerPage, FirstDisplay) {
  const auto r = run_power(open_transformer(""));
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 4, 31, 19), "TURNS RATIO PRI:SEC");
  EXPECT_EQ(screen_text(s, 5, 43, 7), " 1 : 1 ");
  EXPECT_EQ(screen_text(s, 8, 30, 8), " 240 Vac");
  EXPECT_EQ(screen_text(s, 8, 44, 8), " 240 Vac");
  EXPECT_EQ(screen_text(s, 17, 31, 21), "ISOLATING TRANSFORMER");
  EXPECT_EQ(screen_text(s, 22, 33, 15), "\x18 \x19 TURNS RATIO");
  EXPECT_EQ(screen_text(s, 3, 5, 17), std::string(17, ' '));
  EXPECT_EQ(screen_text(s, 3, 59, 17), std::string(17, ' '));
  // Core and both 13-turn windings.
  EXPECT_EQ(s.pixel(316, 129), 14);
  EXPECT_EQ(s.pixel(324, 219), 14);
  EXPECT_TRUE(secondary_lead_at(s, 129));
  EXPECT_TRUE(primary_lead_at(s, 129));
  // Both waves swing 96 pixels about y 175.
  int top = 999, bottom = 0;
  for (int x = 16; x <= 193; ++x)
    for (int y : lit_rows(s, x, 42, 322, 10)) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_EQ(top, 175 - 96);
  EXPECT_EQ(bottom, 175 + 96);
}

TEST(TransformerPage, AmplitudeClampShowsTheNotice) {
  const std::string to_333 = "*********+++";  // 240 + 90 + 3
  const auto at333 = run_power(open_transformer(to_333 + "{IDLE 1}"));
  EXPECT_EQ(screen_text(*at333.screen, 3, 5, 17), "MAX SCREEN ALLOWS");
  EXPECT_EQ(cell_colour(*at333.screen, 3, 5), 13);
  EXPECT_EQ(screen_text(*at333.screen, 3, 59, 17), "MAX SCREEN ALLOWS");  // VS 333 too
  const auto at332 = run_power(open_transformer(to_333 + "-{IDLE 1}"));
  EXPECT_EQ(screen_text(*at332.screen, 8, 30, 10), " 332 VAC  ");
  EXPECT_EQ(screen_text(*at332.screen, 3, 5, 17), std::string(17, ' '));
  EXPECT_EQ(screen_text(*at332.screen, 3, 59, 17), std::string(17, ' '));
}

TEST(TransformerPage, PrimaryVoltageIsClamped) {
  const struct {
    std::string keys;
    const char* text;
  } cases[] = {
      {std::string(25, '*') + "+++++*", " 500 VAC  "},  // 495, then * gives 500
      {std::string(26, '*') + "+", " 500 VAC  "},
      {std::string(23, '/') + "-----/", " 1 VAC  "},  // 5, then / gives 1
      {std::string(30, '-'), " 210 VAC  "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen_text(*run_power(open_transformer(c.keys)).screen, 8, 30,
                          static_cast<int>(std::strlen(c.text))),
              c.text)
        << c.keys;
}

TEST(TransformerPage, RatioCrossesOneToOneWithAnExtraPress) {
  const struct {
    const char* keys;
    const char* ratio;
    const char* vs;
    const char* label;
    int primary_lead_y, secondary_lead_y;
  } cases[] = {
      {"{DOWN}", "   2 : 1  ", " 120 VAC  ", "STEP-DOWN TRANSFORMER", 129, 143},
      {"{DOWN}{DOWN}", "   3 : 1  ", " 80 VAC  ", "STEP-DOWN TRANSFORMER", 129, 143},
      {"{DOWN}{DOWN}{UP}", "   2 : 1  ", " 120 VAC  ", "STEP-DOWN TRANSFORMER", 129, 143},
      {"{DOWN}{DOWN}{UP}{UP}", "   1 : 1  ", " 240 VAC  ", "ISOLATING TRANSFORMER", 129, 129},
      {"{DOWN}{DOWN}{UP}{UP}{UP}", "   1 : 1  ", " 240 VAC  ", "ISOLATING TRANSFORMER", 129, 129},
      {"{DOWN}{DOWN}{UP}{UP}{UP}{UP}", "   1 : 2  ", " 480 VAC  ", " STEP-UP TRANSFORMER ", 143,
       129},
      {"{UP}{UP}{UP}", "   1 : 3  ", " 720 VAC  ", " STEP-UP TRANSFORMER ", 143, 129},
      {"{UP}{UP}{DOWN}{DOWN}", "   1 : 1  ", " 240 VAC  ", "ISOLATING TRANSFORMER", 129, 129},
  };
  for (const auto& c : cases) {
    const auto r = run_power(open_transformer(std::string(c.keys) + "{IDLE 1}"));
    const Screen& s = *r.screen;
    EXPECT_EQ(screen_text(s, 5, 41, 10), c.ratio) << c.keys;
    EXPECT_EQ(screen_text(s, 8, 44, static_cast<int>(std::strlen(c.vs))), c.vs) << c.keys;
    EXPECT_EQ(screen_text(s, 17, 31, 21), c.label) << c.keys;
    EXPECT_TRUE(primary_lead_at(s, c.primary_lead_y)) << c.keys;
    EXPECT_TRUE(secondary_lead_at(s, c.secondary_lead_y)) << c.keys;
    // Only the winding's own lead: the 13-turn and 9-turn leads never show together.
    EXPECT_FALSE(primary_lead_at(s, c.primary_lead_y == 129 ? 143 : 129)) << c.keys;
    EXPECT_FALSE(secondary_lead_at(s, c.secondary_lead_y == 129 ? 143 : 129)) << c.keys;
  }
  // 1:3 at 240 V: VS 720 is clamped to 133 pixels on the right.
  const auto r = run_power(open_transformer("{UP}{UP}{UP}{IDLE 1}"));
  EXPECT_EQ(screen_text(*r.screen, 3, 59, 17), "MAX SCREEN ALLOWS");
  EXPECT_EQ(screen_text(*r.screen, 3, 5, 17), std::string(17, ' '));
}

// The windings are erased with the turns and row last drawn, which is not always the winding
// on screen; whatever road leads to a regime, the symbol must come out the same, pixel for pixel.
TEST(TransformerPage, TheSymbolDependsOnlyOnTheRegime) {
  const auto symbol_differs = [](const Screen& a, const Screen& b) -> std::string {
    for (int y = 112; y <= 240; ++y)
      for (int x = 284; x <= 356; ++x)
        if (a.pixel(x, y) != b.pixel(x, y))
          return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return "";
  };
  const struct {
    const char* shortest;
    std::vector<const char*> roads;
  } regimes[] = {
      {"", {"{DOWN}{UP}", "{UP}{UP}{DOWN}{DOWN}", "{DOWN}{DOWN}{UP}{UP}{UP}{UP}{DOWN}{DOWN}"}},
      {"{DOWN}", {"{UP}{UP}{DOWN}{DOWN}{DOWN}", "{DOWN}{DOWN}{DOWN}{UP}{UP}"}},
      {"{UP}{UP}", {"{DOWN}{UP}{UP}{UP}", "{UP}{UP}{UP}{UP}{DOWN}{DOWN}"}},
  };
  for (const auto& regime : regimes) {
    const auto want = run_power(open_transformer(std::string(regime.shortest) + "{IDLE 1}"));
    for (const char* road : regime.roads) {
      const auto got = run_power(open_transformer(std::string(road) + "{IDLE 1}"));
      EXPECT_EQ(symbol_differs(*want.screen, *got.screen), "") << road;
    }
  }
}

TEST(TransformerPage, ThreeToOneAtOneVoltGivesAFlatSecondary) {
  const auto r = run_power(open_transformer(std::string(25, '/') + "{DOWN}{DOWN}{IDLE 1}"));
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 8, 30, 8), " 1 VAC  ");
  EXPECT_EQ(screen_text(s, 8, 44, 8), " 0 VAC  ");
  for (int x = 446; x <= 625; ++x)
    EXPECT_EQ(lit_rows(s, x, 42, 322, 10), std::vector<int>{175}) << x;
}

TEST(TransformerPage, EachPassDrawsTheWavesOnePixelFurtherRight) {
  const auto one = run_power(open_transformer(""));
  const auto two = run_power(open_transformer("{IDLE 1}"));
  EXPECT_TRUE(shifted_right(*one.screen, *two.screen, 16, 192, 42, 322));
  EXPECT_TRUE(shifted_right(*one.screen, *two.screen, 447, 624, 42, 322));
  // A key without a meaning changes nothing but lets the next pass run.
  const auto ignored = run_power(open_transformer("x"));
  EXPECT_TRUE(shifted_right(*one.screen, *ignored.screen, 447, 624, 42, 322));
  EXPECT_EQ(screen_text(*ignored.screen, 8, 30, 8), " 240 Vac");
}

// Paused, the waves stand still however long the pause; afterwards they go on from where they
// stood. A key ends the pause and is the page's as without one.
TEST(TransformerPage, StandsStillWhilePaused) {
  const auto still = run_power(open_transformer(""));
  const auto paused = run_power(open_transformer("{PAUSE}{IDLE 1000}"));
  EXPECT_TRUE(paused.screen->pixels() == still.screen->pixels());
  const auto one_more = run_power(open_transformer("{IDLE 1}"));
  const auto after = run_power(open_transformer("{PAUSE}{IDLE 1000}{RESUME}{IDLE 1}"));
  EXPECT_TRUE(after.screen->pixels() == one_more.screen->pixels());
  const auto key = run_power(open_transformer("x"));
  const auto key_in_pause = run_power(open_transformer("{PAUSE}{IDLE 10}x"));
  EXPECT_TRUE(key_in_pause.screen->pixels() == key.screen->pixels());
}

TEST(WindingRoutines, ArcsBulgeTowardsTheCoreAndEraseExactly) {
  Screen s;
  power::Module st;
  st.turns = 3;
  st.winding_colour = 15;
  power::draw_primary_winding(s, st, 42, 9);    // centres (304, 133 + 7j)
  power::draw_secondary_winding(s, st, 42, 9);  // centres (336, 133 + 7j)
  // At the height of the second centre each primary turn is closed on the right, open on the left;
  // each secondary turn the other way round.
  EXPECT_EQ(s.pixel(311, 140), 15);
  EXPECT_EQ(s.pixel(297, 140), 0);
  EXPECT_EQ(s.pixel(329, 140), 15);
  EXPECT_EQ(s.pixel(343, 140), 0);
  // Leads on the open side: above the first turn and below the last.
  EXPECT_EQ(s.pixel(288, 129), 15);
  EXPECT_EQ(s.pixel(298, 151), 15);
  EXPECT_EQ(s.pixel(352, 129), 15);
  EXPECT_EQ(s.pixel(342, 151), 15);
  st.winding_colour = 0;
  power::draw_primary_winding(s, st, 42, 9);
  power::draw_secondary_winding(s, st, 42, 9);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(s.pixel(x, y), 0) << x << "," << y;
}

TEST(WindingRoutines, SineStepAdvancesFourDegreesAndWraps) {
  power::Module st;
  st.phase = 356;
  EXPECT_NEAR(power::sine_step(st), std::sin(356 * 0.01745329f), 1e-6);
  EXPECT_EQ(st.phase, 360);
  power::sine_step(st);
  EXPECT_EQ(st.phase, 4);
  EXPECT_NEAR(st.sample, 0.0f, 1e-6);
}

}  // namespace
}  // namespace voltwise
