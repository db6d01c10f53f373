// The interfacing pages on the real StandardFirmata firmware, on a simulated Uno whose pins the
// test drives and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "firmata/board_support.h"
#include "firmata/simulated_uno.h"
#include "interface/interface_support.h"

namespace voltwise::testing {
namespace {

// The argument is the name the declaration makes, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define START_UNO(uno) \
  SimulatedUno uno;    \
  if (!uno.ready()) GTEST_SKIP() << uno.why_not();
// NOLINTEND(bugprone-macro-parentheses)

// The board's pins once the firmware has acted on what the program sent before it ended: on a
// loaded machine the simulated board may still be working through the last messages.
template <typename Done>
SimulatedUno::Outputs settled_outputs(SimulatedUno& uno, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    auto out = uno.outputs();
    if (done(out) || std::chrono::steady_clock::now() >= until) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(RealFirmware, OutputBitsShowOnD2ToD9AndAreClearedOnM) {
  START_UNO(uno);
  BoardSettings settings(uno.device());
  SuiteDir d;
  // The keys come a moment apart, as a student's do: on a loaded machine the link may still hold
  // the bytes of one change when the next comes, and then only the newest levels go out.
  auto r = run_topic(d, 0, "0{IDLE 100}2{IDLE 100}7{IDLE 500}M");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const auto out = settled_outputs(
      uno, [](const SimulatedUno::Outputs& o) { return o.history.size() >= 5 && o.data == 0; });
  // Bit n is D(n + 2): 0x01, then 0x05, then 0x85 (D2, D4, D9); M writes 0 (one message for
  // D2 to D7, one for D8 and D9).
  ASSERT_GE(out.history.size(), 5u) << ::testing::PrintToString(out.history) << " " << out.data;
  EXPECT_EQ(std::vector<int>(out.history.begin(), out.history.begin() + 4),
            (std::vector<int>{0, 0x01, 0x05, 0x85}));
  EXPECT_LE(out.history.size(), 6u);
  EXPECT_EQ(out.data, 0);
  EXPECT_TRUE(went_to_menu(r));
}

TEST(RealFirmware, InputsReadWithPullUpsAndInput4Inverted) {
  // The display page's raw status byte: open inputs read high through the pull-ups, so input 4
  // (A2) reads 0 at bit 7; input 1 is the converter unless in1=pin makes it D11.
  struct Case {
    const char* options;
    std::vector<std::pair<const char*, bool>> levels;
    const char* raw;
    const char* corrected;
  } cases[] = {
      {"", {}, " 104", " 29"},
      {",in1=pin", {}, " 120", " 31"},
      {"", {{"D10", false}, {"A2", false}}, " 224", " 12"},
      {",in1=pin", {{"D11", false}, {"D12", false}, {"A1", false}}, " 8  ", " 17"},
  };
  for (const auto& c : cases) {
    START_UNO(uno);
    for (const auto& [pin, high] : c.levels) uno.level(pin, high);
    BoardSettings settings(uno.device(), c.options);
    SuiteDir d;
    auto r = run_topic(d, 0, "{IDLE 300}");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(screen_text(*r.screen, 9, 19, 4), c.raw) << c.options;
    EXPECT_EQ(screen_text(*r.screen, 9, 55, 3), c.corrected) << c.options;
  }
}

float counter_reading(const HeadlessResult& r) {
  return std::strtof(screen_text(*r.screen, 17, 39, 12).c_str(), nullptr);
}

TEST(RealFirmware, TheCounterReadsASquareWaveOnD10AsFromTheBench) {
  // The board's reading is the bench's for the same square wave on input 0, to within the edge
  // or two a gate may catch or miss, less the levels the simulated board missed while it was not
  // running (on a busy machine).
  for (int hz : {50, 300}) {
    SuiteDir d;
    const float bench =
        counter_reading(run_topic(d, 1, "{IDLE 3}", "in0=square:" + std::to_string(hz)));
    START_UNO(uno);
    uno.square("D10", hz);
    BoardSettings settings(uno.device());
    auto r = run_topic(d, 1, "{IDLE 3}");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const int missed = uno.missed_levels();
    const float shown = counter_reading(r), tolerance = 1.0f + static_cast<float>(hz) * 0.005f;
    EXPECT_LE(shown, bench + tolerance) << hz << " Hz: " << screen_text(*r.screen, 17, 29, 24);
    EXPECT_GE(shown, bench - tolerance - static_cast<float>(missed) / 2)
        << hz << " Hz: " << screen_text(*r.screen, 17, 29, 24) << ", " << missed << " missed";
  }
}

TEST(RealFirmware, TheScopeShowsA0AtItsHeight) {
  // 10 bits scaled to 8: code = volts / 5 * 1023 / 4; the trace is at y = 42 + 256 - code.
  for (double v : {1.0, 4.0}) {
    START_UNO(uno);
    uno.volts(0, v);
    BoardSettings settings(uno.device());
    SuiteDir d;
    auto r = run_topic(d, 3, "{IDLE 400}");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const int code = static_cast<int>(v / 5.0 * 1023) >> 2;
    const int expected_y = 42 + 256 - code;
    int traced = 0;
    for (int x = 100; x < 600; x += 50)
      for (int y = 28; y <= 322; ++y)
        if (r.screen->pixel(x, y) == 14) {
          EXPECT_NEAR(y, expected_y, 1) << "x " << x << " at " << v << " V";
          ++traced;
        }
    EXPECT_GT(traced, 5) << v << " V";
    // The converter's clock went out on D2 and D3 meanwhile; the run's end cleared them.
    EXPECT_EQ(settled_outputs(uno, [](const SimulatedUno::Outputs& o) { return o.data == 0; }).data,
              0);
  }
}

}  // namespace
}  // namespace voltwise::testing
