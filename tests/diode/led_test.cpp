// The LED page: the range and R1, the current plot and its clamp, the burn-out and recovery.
#include <gtest/gtest.h>

#include "diode_support.h"

namespace voltwise {
namespace {

using namespace voltwise::testing;

HeadlessResult run_led(const std::string& keys) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", handoff(1));
  auto r = d.run("ZEMOF001", keys);
  EXPECT_EQ(r.exit_status, 0) << r.message;
  return r;
}

Span input_trace(const Screen& s) { return trace_span(s, 15, 193, 28, 322, 11); }
Span current_trace(const Screen& s) { return trace_span(s, 446, 625, 28, 322, 14); }

// The burnt-out LED: the grey outline around (327,246) and "DEAD" in white.
bool shown_dead(const Screen& s) {
  const int grey = count_colour(s, 300, 225, 355, 268, 7);
  const bool word = screen_text(s, 18, 40, 4, 15) == "DEAD";
  EXPECT_EQ(grey > 0, word);
  return word;
}

TEST(Led, PageAtEntry) {
  const auto r = run_led("{IDLE 2}");
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 6, 32, 14), "2.0V TO 4.0V  ");
  EXPECT_EQ(screen_text(s, 23, 32, 16), "R1= 100R        ");
  // The row runs over the box outlines drawn after it; the middle of it is clear.
  EXPECT_EQ(screen_text(s, 24, 25, 18, 14), " = (Vin - 2V) / R1");
  EXPECT_EQ(screen_text(s, 24, 43, 13, 10), " (for Vin > 2");
  EXPECT_EQ(screen_text(s, 10, 32, 11), "RANGE <\x18 \x19>");
  // Input 2 to 4 V (y 259 to 203); current 0 to 20 mA (y 315 to 175, level with "NORMAL").
  EXPECT_EQ(input_trace(s), (Span{203, 259}));
  EXPECT_EQ(current_trace(s), (Span{175, 315}));
  EXPECT_FALSE(shown_dead(s));
}

TEST(Led, RangeAndR1StepsAndCaps) {
  const struct {
    std::string keys;
    const char* range;
    const char* r1;
  } cases[] = {
      {"{UP}", "2.25V TO 4.25V  ", "100R        "},
      {repeat("{UP}", 25), "8.25V TO 10.25V  ", "100R        "},
      {repeat("{UP}", 28), "8.25V TO 10.25V  ", "100R        "},
      {repeat("{DOWN}", 9), "0.0V TO 2.0V  ", "100R        "},
      {repeat("{UP}", 4) + repeat("{DOWN}", 3), "2.25V TO 4.25V  ", "100R        "},
      {"+", "2.0V TO 4.0V  ", "110R        "},
      {repeat("+", 48), "2.0V TO 4.0V  ", "10K         "},
      {repeat("+", 50), "2.0V TO 4.0V  ", "10K         "},
      {repeat("-", 48), "2.0V TO 4.0V  ", "1R0         "},
      {repeat("-", 50), "2.0V TO 4.0V  ", "1R0         "},
  };
  for (const auto& c : cases) {
    const auto r = run_led(c.keys);
    EXPECT_EQ(screen_text(*r.screen, 6, 32, 17),
              std::string(c.range) + std::string(17 - std::string(c.range).size(), ' '))
        << c.keys;
    EXPECT_EQ(screen_text(*r.screen, 23, 36, 12), c.r1) << c.keys;
  }
}

TEST(Led, CurrentPlot) {
  // Bottom 4.5 V with 100 ohms: 25 to 45 mA, drawn flat at 41 mA (y = 28) over the top.
  {
    const auto r = run_led(repeat("{UP}", 10));
    const Screen& s = *r.screen;
    EXPECT_EQ(current_trace(s), (Span{28, 140}));
    int flat = 0;
    for (int x = 446; x <= 625; ++x) flat += trace_span(s, x, x, 28, 322, 14) == Span{28, 28};
    EXPECT_GT(flat, 30);
  }
  // Bottom 1 V: no current while the input is below 2 V, up to 10 mA at the top.
  {
    const auto r = run_led(repeat("{DOWN}", 4));
    const Screen& s = *r.screen;
    EXPECT_EQ(current_trace(s), (Span{245, 315}));
    int off = 0;
    for (int x = 446; x <= 625; ++x) off += trace_span(s, x, x, 28, 322, 14) == Span{315, 315};
    EXPECT_GT(off, 60);
  }
  // The whole wave at 8.25 V and above: the current flat at 41 mA, the input at 10.25 V on top
  // (a second pass, as the first column of a pass starts from the last height of the one before).
  {
    const auto r = run_led(repeat("{UP}", 25) + "{IDLE 1}");
    EXPECT_EQ(current_trace(*r.screen), (Span{28, 28}));
    EXPECT_EQ(input_trace(*r.screen), (Span{28, 84}));
  }
}

// Peak current = bottom of the wave / R1: dead at 35 mA or more, alive again at 34 mA or less,
// unchanged in between.
TEST(Led, BurnOutAndRecovery) {
  const struct {
    std::string keys;
    bool dead;
  } cases[] = {
      {repeat("{UP}", 5), false},                         // 3.25 V / 100 R: 32.5 mA
      {repeat("{UP}", 6), true},                          // 3.5 V: 35 mA
      {repeat("{UP}", 6) + "{DOWN}", false},              // back to 32.5 mA
      {repeat("{UP}", 8) + "{DOWN}{DOWN}", true},         // 40 mA, then 35 mA: still dead
      {"+" + repeat("{UP}", 7), false},                   // 3.75 V / 110 R: 34.1 mA
      {"+" + repeat("{UP}", 8) + "{DOWN}", true},         // 36.4 mA, then 34.1 mA: stays dead
      {"+" + repeat("{UP}", 8) + "{DOWN}{DOWN}", false},  // 31.8 mA
      {repeat("{UP}", 6) + "+", false},                   // 3.5 V / 110 R: 31.8 mA
  };
  for (const auto& c : cases) {
    const auto r = run_led(c.keys);
    EXPECT_EQ(shown_dead(*r.screen), c.dead) << c.keys;
  }
  // Recovery paints the inside blue (over the word) and wipes the outline.
  const auto r = run_led(repeat("{UP}", 6) + "{DOWN}");
  EXPECT_EQ(r.screen->pixel(327, 246), 1);
  EXPECT_EQ(count_colour(*r.screen, 312, 238, 343, 251, 15), 0);
}

}  // namespace
}  // namespace voltwise
