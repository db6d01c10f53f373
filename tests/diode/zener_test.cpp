// The zener page: the row bar, the value steps and limits, and the calculation.
#include <gtest/gtest.h>

#include "common/numbers.h"
#include "diode_support.h"

namespace voltwise {
namespace {

using namespace voltwise::testing;

HeadlessResult run_zener(const std::string& keys) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", handoff(2));
  auto r = d.run("ZEMOF001", keys);
  EXPECT_EQ(r.exit_status, 0) << r.message;
  return r;
}

// The row whose label is inverted (the cell before the label turns white), -1 if none or several.
// Only columns 11 to 16 are looked at: on row 4 the Vin value printed from column 17 after the
// bar covers its last cell.
int bar_row(const Screen& s) {
  int found = -1;
  for (int n = 1; n <= 4; ++n) {
    const int y1 = 14 * (n + 4) + 1;
    if (s.pixel(80, y1) == 15 && s.pixel(127, y1 + 12) == 15 && s.pixel(80, y1 - 1) == 0 &&
        s.pixel(79, y1) == 0)
      found = found == -1 ? n : -2;
  }
  return found < 0 ? -1 : found;
}

struct Panel {
  std::string r1, r2, d1, vin, i1, i2, iz, p1, p2, pz, vout;
};
Panel panel(const Screen& s) {
  return {
      screen_text(s, 6, 18, 12, 14), screen_text(s, 7, 18, 12, 14), screen_text(s, 8, 18, 6, 14),
      screen_text(s, 9, 17, 6, 14),  screen_text(s, 7, 50, 7, 14),  screen_text(s, 8, 50, 7, 14),
      screen_text(s, 9, 50, 7, 14),  screen_text(s, 7, 64, 7, 14),  screen_text(s, 8, 64, 7, 14),
      screen_text(s, 9, 64, 8, 14),  screen_text(s, 15, 50, 7, 14)};
}

TEST(Zener, PageAtEntryAndTheWorkedExample) {
  const auto r = run_zener("");
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 33, 11), "ZENER DIODE");
  EXPECT_EQ(screen_text(s, 13, 3, 26), "CONTROLS: \x18, \x19, +, -, *, /");
  EXPECT_EQ(screen_text(s, 17, 3, 12), "\x10R1 TO 1 OHM");
  EXPECT_EQ(bar_row(s), 1);
  // R1 100, R2 1000, Vin 6, D1 4.7: Vout 4.7, I1 13, I2 4.7, Iz 8.3, P1 16.9, P2 22.09, and the
  // zener's power 4.7 V x 8.3 mA = 39.01 mW.
  const Panel p = panel(s);
  EXPECT_EQ(p.r1, "100R        ");
  EXPECT_EQ(p.r2, "1K0         ");
  EXPECT_EQ(p.d1, "4.7V  ");
  EXPECT_EQ(p.vin, " 6.0V ");
  EXPECT_EQ(p.vout, " 4.7  V");
  EXPECT_EQ(p.i1, " 13    ");
  EXPECT_EQ(p.i2, " 4.7   ");
  EXPECT_EQ(p.p2, " 22.09 ");
  // In single precision 6 - 4.7 is 1.3000002, which shows in the seventh digit.
  EXPECT_NEAR(numeric_value(p.iz), 8.3, 1e-3) << p.iz;
  EXPECT_NEAR(numeric_value(p.p1), 16.9, 1e-3) << p.p1;
  EXPECT_NEAR(numeric_value(p.pz), 39.01, 1e-3) << p.pz;
  EXPECT_EQ(p.pz.size(), 8u);
}

// At Vin 10 the zener takes 48.3 mA at 4.7 V: 227.01 mW.
TEST(Zener, ZenerPowerIsItsVoltageTimesItsCurrent) {
  const Panel p = panel(*run_zener("{DOWN}{DOWN}{DOWN}++++").screen);
  EXPECT_EQ(p.vin, " 10.0V");
  EXPECT_EQ(p.vout, " 4.7  V");
  EXPECT_NEAR(numeric_value(p.iz), 48.3, 1e-3) << p.iz;
  EXPECT_NEAR(numeric_value(p.pz), 227.01, 1e-2) << p.pz;
  EXPECT_EQ(p.pz.size(), 8u);
}

// Above Vdiv the zener does not conduct: Vout = Vdiv, I1 = I2, no zener current.
TEST(Zener, ZenerAboveTheDivider) {
  const auto r = run_zener("{DOWN}{DOWN}" + repeat("*", 10));  // D1 10.0
  const Panel p = panel(*r.screen);
  EXPECT_EQ(p.d1, "10.0V ");
  EXPECT_EQ(p.vout, " 5.454V");
  EXPECT_EQ(p.i1, p.i2);
  EXPECT_NEAR(numeric_value(p.i1), 5.4545, 1e-3);
  EXPECT_EQ(p.iz, " 0     ");
  EXPECT_EQ(p.pz, " 0      ");
}

// A zener current below Vz / 10 mA shows as 0: R1 1K0, Vin 6, D1 4.7, R2 5K6 leaves 0.46 mA,
// R2 6K2 0.54 mA.
TEST(Zener, SmallZenerCurrentShowsAsZero) {
  const auto below = panel(*run_zener("*{DOWN}" + repeat("+", 18)).screen);
  EXPECT_EQ(below.r2, "5K6         ");
  EXPECT_EQ(below.vout, " 4.7  V");
  EXPECT_EQ(below.iz, " 0     ");
  const auto above = panel(*run_zener("*{DOWN}" + repeat("+", 19)).screen);
  EXPECT_EQ(above.r2, "6K2         ");
  EXPECT_NEAR(numeric_value(above.iz), 0.5419, 1e-3) << above.iz;
}

TEST(Zener, StepsAndLimits) {
  const struct {
    std::string keys;
    const char* r1;
    const char* r2;
    const char* d1;
    const char* vin;
  } cases[] = {
      {"*", "1K0         ", "1K0         ", "4.7V  ", " 6.0V "},  // 49 -> 73
      {"/" + repeat("-", 15) + "/", "1R0         ", "1K0         ", "4.7V  ", " 6.0V "},  // 10 -> 1
      {repeat("*", 5) + repeat("+", 11) + "*", "100M        ", "1K0         ", "4.7V  ", " 6.0V "},
      {repeat("*", 7) + "+", "100M        ", "1K0         ", "4.7V  ", " 6.0V "},
      {"{DOWN}" + repeat("-", 3), "100R        ", "750R        ", "4.7V  ", " 6.0V "},
      {"{DOWN}" + repeat("/", 4), "100R        ", "1R0         ", "4.7V  ", " 6.0V "},
      {"{DOWN}{DOWN}**+", "100R        ", "1K0         ", "6.2V  ", " 6.0V "},
      {"{DOWN}{DOWN}" + repeat("/", 9), "100R        ", "1K0         ", "2.4V  ", " 6.0V "},
      {"{UP}" + repeat("+", 5), "100R        ", "1K0         ", "4.7V  ", " 10.0V"},
      {"{UP}*/*", "100R        ", "1K0         ", "4.7V  ", " 7.0V "},
      {"{UP}" + repeat("-", 7), "100R        ", "1K0         ", "4.7V  ", " 1.0V "},
      {"x={EXT m}{EXT M}+", "110R        ", "1K0         ", "4.7V  ",
       " 6.0V "},  // other keys ignored
  };
  for (const auto& c : cases) {
    const Panel p = panel(*run_zener(c.keys).screen);
    EXPECT_EQ(p.r1, c.r1) << c.keys;
    EXPECT_EQ(p.r2, c.r2) << c.keys;
    EXPECT_EQ(p.d1, c.d1) << c.keys;
    EXPECT_EQ(p.vin, c.vin) << c.keys;
  }
}

TEST(Zener, RowBarMovesAndWraps) {
  const struct {
    std::string keys;
    int row;
  } cases[] = {{"{UP}", 4},
               {"{DOWN}", 2},
               {"{UP}{DOWN}", 1},
               {repeat("{DOWN}", 3), 4},
               {repeat("{DOWN}", 4), 1},
               {"{UP}{UP}", 3},
               {"{LEFT}{EXT h}{PGUP}", 1}};
  for (const auto& c : cases) {
    const auto r = run_zener(c.keys);
    EXPECT_EQ(bar_row(*r.screen), c.row) << c.keys;
  }
  // Taking the bar off a row gives back its label as it was drawn.
  const auto moved = run_zener("{DOWN}");
  EXPECT_EQ(screen_text(*moved.screen, 6, 12, 6, 11), "R1  = ");
  EXPECT_EQ(moved.screen->pixel(80, 71), 0);
}

TEST(Zener, BothCasesOfMLeave) {
  for (const char* key : {"m", "M"}) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", " 2\n 9\n 1\n 0\n");
    const auto r = d.run("ZEMOF001", std::string("+") + key);
    EXPECT_EQ(r.outcome.last_program, "ZEMOMENU") << key;
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), "2\n9\n 1\n0\n");
  }
}

}  // namespace
}  // namespace voltwise
