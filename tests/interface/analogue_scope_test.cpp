// The analogue input oscilloscope (topic 3) and its converter read.
#include <algorithm>

#include "interface_support.h"

namespace voltwise {
namespace {

using namespace testing;

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// The topmost pixel of the trace colour in column x of the trace area, or -1.
int trace_y(const Screen& s, int x, int colour) {
  for (int y = 28; y <= 322; ++y)
    if (s.pixel(x, y) == colour) return y;
  return -1;
}
int trace_pixels(const Screen& s, int x, int colour) {
  int n = 0;
  for (int y = 28; y <= 322; ++y) n += s.pixel(x, y) == colour;
  return n;
}

TEST(AnalogueScope, ConstantInputsDrawFlatLines) {
  struct Case {
    const char* sim;
    const char* keys;
    int y;
    int colour;
  };
  const Case cases[] = {
      {"adc=dc:0", "{IDLE 700}", 298, 14},   {"adc=dc:255", "{IDLE 700}", 43, 14},
      {"adc=dc:0", "C{IDLE 700}", 298, 10},  {"adc=dc:255", "C{IDLE 700}", 43, 10},
      {"adc=dc:100", "{IDLE 700}", 198, 14},
  };
  for (const Case& c : cases) {
    SuiteDir d;
    const auto r = run_topic(d, 3, c.keys, c.sim);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    for (int x = 100; x <= 600; x += 25) {
      EXPECT_EQ(trace_y(*r.screen, x, c.colour), c.y) << c.sim << " " << c.keys << " x " << x;
      EXPECT_EQ(trace_pixels(*r.screen, x, c.colour), 1) << c.sim << " " << c.keys << " x " << x;
    }
  }
}

TEST(AnalogueScope, DirectSweepShowsASinesShape) {
  SuiteDir d;
  // One conversion a poll here (about 1 ms each): a 627-point sweep covers about two cycles of 3
  // Hz.
  const auto r = run_topic(d, 3, "{IDLE 627}", "adc=sine:3");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  int top = 400, bottom = 0, crossings = 0, previous = -1;
  for (int x = 8; x <= 630; ++x) {
    const int y = trace_y(*r.screen, x, 14);
    ASSERT_GE(y, 0) << x;
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    if (previous >= 0 && (previous < 170) != (y < 170)) ++crossings;
    previous = y;
  }
  EXPECT_LE(top, 46);
  EXPECT_GE(bottom, 294);
  EXPECT_GE(crossings, 3);
  EXPECT_LE(crossings, 4);
}

TEST(AnalogueScope, CaptureShowsCloselySpacedSamples) {
  SuiteDir d;
  // 641 conversions back to back, 25 register accesses each: about 16 ms, 0.8 cycle of 50 Hz.
  const auto r = run_topic(d, 3, "C{IDLE 627}", "adc=sine:50");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  int top = 400, bottom = 0, jump = 0, previous = -1;
  // Columns 6 to 8 are wiped again as the next capture starts.
  for (int x = 9; x <= 630; ++x) {
    const int y = trace_y(*r.screen, x, 10);
    ASSERT_GE(y, 0) << x;
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    if (previous >= 0) jump = std::max(jump, std::abs(y - previous));
    previous = y;
  }
  EXPECT_GT(bottom - top, 200);
  EXPECT_LE(jump, 4);
}

TEST(AnalogueScope, ReadsTheConverterBitByBit) {
  SuiteDir d;
  const auto r = run_topic(d, 3, "", "adc=dc:165");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  // Start-up's 0, then one conversion: select high, then eight clock pulses.
  std::vector<int> expected = {0, 2};
  for (int i = 0; i < 8; ++i) expected.insert(expected.end(), {1, 0});
  EXPECT_EQ(writes_to(r, kBase0), expected);
  // The first point stands at y 42 + 256 - 165.
  const auto point = run_topic(d, 3, "{IDLE 1}", "adc=dc:165");
  EXPECT_EQ(trace_y(*point.screen, 6, 14), 42 + 256 - 165);

  // Capture: 641 conversions in one go before anything is drawn or polled.
  const auto c = run_topic(d, 3, "C", "adc=dc:165");
  EXPECT_EQ(writes_to(c, kBase0).size(), 1u + 17u * 642u);
}

TEST(AnalogueScope, RatesStopAtTheirLimitsAndEachModeKeepsItsOwn) {
  struct Case {
    std::string keys;
    std::string rate, mode;
    int colour;
  };
  const Case cases[] = {
      {"", " 10 ", "DIRECT ", 14},
      {"+", " 10 ", "DIRECT ", 14},
      {repeat("-", 12), " 0 ", "DIRECT ", 14},
      {"-", " 9 ", "DIRECT ", 14},
      {"c", " 0 ", "CAPTURE", 10},
      {"C-", " 0 ", "CAPTURE", 10},
      {"C" + repeat("+", 6), " 4 ", "CAPTURE", 10},
      {"--C+++C", " 8 ", "DIRECT ", 14},
      {"--C+++CC", " 3 ", "CAPTURE", 10},
  };
  for (const Case& c : cases) {
    SuiteDir d;
    const auto r = run_topic(d, 3, c.keys);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(screen_text(*r.screen, 2, 61, static_cast<int>(c.rate.size())), c.rate) << c.keys;
    EXPECT_EQ(screen_text(*r.screen, 2, 68, 7), c.mode) << c.keys;
    EXPECT_EQ(cell_colour(*r.screen, 2, 62), c.colour) << c.keys;
  }
}

// Back from capture, the direct sweep starts at the left edge: nothing yellow right of the
// columns it has reached.
TEST(AnalogueScope, DirectSweepAfterCaptureStartsAtTheLeftEdge) {
  SuiteDir d;
  const auto r = run_topic(d, 3, "C{IDLE 300}C{IDLE 30}", "adc=sine:50");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(screen_text(*r.screen, 2, 68, 7), "DIRECT ");
  EXPECT_GE(trace_y(*r.screen, 20, 14), 0);
  for (int x = 40; x <= 632; ++x) EXPECT_EQ(trace_pixels(*r.screen, x, 14), 0) << x;
}

// Whether the non-black pixels of column x of the trace area are all `colour` and one unbroken
// run: what a sweep leaves behind itself, with nothing of the sweeps before it.
bool one_run_of(const Screen& s, int x, int colour) {
  int first = -1, last = -1, n = 0;
  for (int y = 28; y <= 322; ++y) {
    const int c = s.pixel(x, y);
    if (c == 0) continue;
    if (c != colour) return false;
    if (first < 0) first = y;
    last = y;
    ++n;
  }
  return n > 0 && n == last - first + 1;
}

// Behind the head of the direct sweep each column shows only the new trace, whatever the sweeps
// before it left there: steep jumps of a fast sine, captures drawn in long strokes, a sweep at
// two conversions a column. The head is at column 6 + polls into the sweep times the step.
TEST(AnalogueScope, DirectSweepLeavesOnlyItsOwnTraceBehindIt) {
  struct Case {
    const char* keys;
    const char* sim;
    int behind;           // columns 8 to this are behind the head
    int leftover_colour;  // what the sweeps before left ahead of it, at column behind + 20
  };
  const Case cases[] = {
      {"{IDLE 1500}", "adc=sine:50", 240, 14},
      {"C++++{IDLE 60}C{IDLE 200}", "adc=sine:50", 195, 10},
      {"C{IDLE 400}C{IDLE 100}", "adc=sine:7", 95, 10},
      {"-{IDLE 2000}", "adc=sine:50", 370, 14},
  };
  for (const Case& c : cases) {
    SuiteDir d;
    const auto r = run_topic(d, 3, c.keys, c.sim);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(screen_text(*r.screen, 2, 68, 7), "DIRECT ") << c.keys;
    for (int x = 8; x <= c.behind; ++x)
      EXPECT_TRUE(one_run_of(*r.screen, x, 14)) << c.keys << " x " << x;
    EXPECT_GT(trace_pixels(*r.screen, c.behind + 20, c.leftover_colour), 0) << c.keys;
  }
}

TEST(AnalogueScope, HoldFreezesAndItsKeyIsDropped) {
  SuiteDir d;
  const auto r = run_topic(d, 3, "{IDLE 50}H{IDLE 100}-{IDLE 5}", "adc=sine:3");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(screen_text(*r.screen, 2, 61, 4), " 10 ");
  const auto held = run_topic(d, 3, "{IDLE 50}H{IDLE 100}", "adc=sine:3");
  const auto before = run_topic(d, 3, "{IDLE 50}", "adc=sine:3");
  EXPECT_EQ(held.screen->pixels(), before.screen->pixels());
}

TEST(AnalogueScope, PortAndMenuKeys) {
  SuiteDir d;
  const auto r = run_topic(d, 3, "{IDLE 5}p{IDLE 5}", "adc=dc:255");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 3, 13), "INPUT VIA IN1");
  EXPECT_EQ(screen_text(s, 2, 19, 42), "ANALOGUE WAVEFORM VIA &H278   DISPLAY RATE");
  EXPECT_EQ(screen_text(s, 24, 5, 72),
            "PORT ADDRESS <P>   DISPLAY RATE <+->   CAPTURE <C>   HOLD <H>   MENU <M>");
  // The sweep goes on, now reading the converter on the second port.
  EXPECT_EQ(writes_to(r, kBase1).size(), 17u * 6u);
  EXPECT_EQ(trace_y(s, 15, 14), 43);

  const auto m = run_topic(d, 3, "{IDLE 5}pM");
  EXPECT_TRUE(went_to_menu(m));
  EXPECT_EQ(m.port_writes.back(), (std::pair<int, int>{kBase1, 0}));
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "3\n13\n 1\n 0\n");
}

}  // namespace
}  // namespace voltwise
