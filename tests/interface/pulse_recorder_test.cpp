// The pulse recorder (topic 2).
#include "interface_support.h"

namespace voltwise {
namespace {

using namespace testing;

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// Band k's centre line; a high level is traced 8 pixels above it, a low one 8 below.
int band_y(int k) { return 42 + 28 * k; }

// Whether the trace (colour 14) covers row y from x1 to x2.
bool traced(const Screen& s, int y, int x1, int x2) {
  for (int x = x1; x <= x2; ++x)
    if (s.pixel(x, y) != 14) return false;
  return true;
}
bool untouched(const Screen& s, int y, int x1, int x2) {
  for (int x = x1; x <= x2; ++x)
    if (s.pixel(x, y) == 14) return false;
  return true;
}

// A first band at the opening step (19 905 samples), then eight steps up, each ending a band at
// once, so band 9 is drawn at 4 pixels a sample (156 samples); then the recorder wraps to the top
// band, wipes it and draws 20 new samples there.
const std::string kWrapScript = "{IDLE 19905}" + repeat("+", 8) + "{IDLE 156}{IDLE 20}";

TEST(PulseRecorder, SteadyLevelsAndTheWrapAfterTheTenthBand) {
  struct Case {
    const char* sim;
    int dy;
  };
  for (const Case c : {Case{"in0=high", -8}, Case{"in0=low", 8}}) {
    SuiteDir d;
    const auto r = run_topic(d, 2, kWrapScript, c.sim);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const Screen& s = *r.screen;
    EXPECT_EQ(screen_text(s, 2, 72, 3), " 13") << c.sim;
    // Band 9 holds a straight line across the band.
    EXPECT_TRUE(traced(s, band_y(9) + c.dy, 8, 628)) << c.sim;
    EXPECT_TRUE(untouched(s, band_y(9) - c.dy, 9, 628)) << c.sim;
    // The top band was wiped: only the 20 new samples (x 8 to 84) show.
    EXPECT_TRUE(traced(s, band_y(0) + c.dy, 8, 84)) << c.sim;
    EXPECT_TRUE(untouched(s, band_y(0) + c.dy, 85, 630)) << c.sim;
    EXPECT_TRUE(untouched(s, band_y(0) - c.dy, 9, 630)) << c.sim;
    // Every band keeps its grid lines.
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(s.pixel(300, band_y(k) - 11), 2) << k;
      EXPECT_EQ(s.pixel(300, band_y(k) + 11), 2) << k;
    }
  }
}

TEST(PulseRecorder, SquareWaveTracesBothLevelsWithRisers) {
  SuiteDir d;
  // At 8 pixels a sample (step 14), 1 ms a sample here: 20 samples a period of 50 Hz.
  const auto r = run_topic(d, 2, repeat("+", 9) + "{IDLE 78}", "in0=square:50");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  const int y = band_y(9);
  // Each change of level is traced from the last sample to the new one at the other level, so
  // at 8 pixels a sample the edges slant across the band's centre line.
  int highs = 0, lows = 0, edges = 0;
  for (int x = 8; x < 624; x += 8) {
    highs += s.pixel(x + 4, y - 8) == 14;
    lows += s.pixel(x + 4, y + 8) == 14;
    edges += s.pixel(x + 4, y) == 14;
  }
  EXPECT_GT(highs, 25);
  EXPECT_GT(lows, 25);
  EXPECT_GE(edges, 6);
  EXPECT_LE(edges, 8);
}

// A pause in the middle of a band leaves the trace as a run without one draws it: the samples
// after it go on from the page time before it.
TEST(PulseRecorder, APauseInTheMiddleLeavesTheSameTrace) {
  SuiteDir d;
  const std::string start = repeat("+", 9) + "{IDLE 30}";
  const auto plain = run_topic(d, 2, start + "{IDLE 48}", "in0=square:50");
  const auto paused =
      run_topic(d, 2, start + "{PAUSE}{IDLE 3000}{RESUME}{IDLE 48}", "in0=square:50");
  ASSERT_EQ(paused.exit_status, 0) << paused.message;
  EXPECT_EQ(paused.elapsed_us, plain.elapsed_us);
  EXPECT_TRUE(paused.screen->pixels() == plain.screen->pixels());
}

TEST(PulseRecorder, StepStopsAtZeroAndFourteen) {
  SuiteDir d;
  const auto down = run_topic(d, 2, repeat("-", 7));
  ASSERT_EQ(down.exit_status, 0) << down.message;
  EXPECT_EQ(screen_text(*down.screen, 2, 72, 3), " 0 ");
  const auto up = run_topic(d, 2, repeat("+", 12));
  EXPECT_EQ(screen_text(*up.screen, 2, 72, 4), " 14 ");
  EXPECT_EQ(cell_colour(*up.screen, 2, 73), 14);
}

TEST(PulseRecorder, HoldFreezesUntilAKeyThatDoesNothingElse) {
  SuiteDir d;
  const auto plus = run_topic(d, 2, "H{IDLE 50}+");
  ASSERT_EQ(plus.exit_status, 0) << plus.message;
  EXPECT_EQ(screen_text(*plus.screen, 2, 72, 3), " 5 ");
  const auto menu = run_topic(d, 2, "{IDLE 10}hM{IDLE 10}");
  EXPECT_FALSE(went_to_menu(menu));
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff(2, kFirstEntry + 2));
  // Frozen: nothing is drawn while waiting.
  const auto held = run_topic(d, 2, repeat("+", 9) + "{IDLE 5}H{IDLE 500}");
  const auto short_run = run_topic(d, 2, repeat("+", 9) + "{IDLE 5}");
  EXPECT_EQ(held.screen->pixels(), short_run.screen->pixels());
}

TEST(PulseRecorder, MenuKeyReturnsDuringABand) {
  SuiteDir d;
  const auto r = run_topic(d, 2, "{IDLE 100}bm", "", 0, 0);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_TRUE(went_to_menu(r));
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "2\n12\n 0\n 1\n");
}

TEST(PulseRecorder, LineKeyMovesTheRecordingToTheNextLine) {
  SuiteDir d;
  // Bands 0 to 8 end at once (step up to 14), two B keys end bands 9 and 0, band 1 records line 2.
  // The band before it ended on line 1, also high: the trace must stay high across the change.
  const auto r =
      run_topic(d, 2, repeat("+", 9) + "BB{IDLE 78}", "in0=low,in1=high,in2=high,adc=dc:255");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_TRUE(traced(s, band_y(1) - 8, 8, 624));
  EXPECT_TRUE(untouched(s, band_y(1) + 8, 9, 630));
  // Digits 4 to 0 from column 44; the active one yellow.
  EXPECT_EQ(screen_text(s, 2, 44, 10), " 4 3 2 1 0");
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(cell_colour(s, 2, 53 - 2 * n), n == 2 ? 14 : 11) << n;
}

TEST(PulseRecorder, DrawsItsHeaderAndControls) {
  SuiteDir d;
  const auto r = run_topic(d, 2, "p", "", 0, 4);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 5, 69),
            "PULSE WAVEFORM VIA &H278    ACTIVE LINE 4 3 2 1 0      DISPLAY STEP 5");
  EXPECT_EQ(cell_colour(s, 2, 45), 14);
  EXPECT_EQ(cell_colour(s, 2, 47), 11);
  EXPECT_EQ(screen_text(s, 24, 3, 76),
            "PORT ADDRESS <P>   ACTIVE LINE <B>   DISPLAY STEP <+->   HOLD <H>   MENU <M>");
}

}  // namespace
}  // namespace voltwise
