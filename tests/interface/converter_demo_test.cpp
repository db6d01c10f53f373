// The analogue-digital-analogue demo (topic 4).
#include "interface_support.h"

namespace voltwise {
namespace {

using namespace testing;

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// At the opening rate (2 degrees a sample, 179 samples a pass) the last input sample of pass j
// stands at 360 - 2j degrees: -1 after 45 passes, 0 after 90, +1 after 135. The readouts of pass
// j are on the screen when its poll ends the script ({IDLE j - 1}).
TEST(ConverterDemo, CodeAndVoltageForMinusOneZeroAndPlusOne) {
  struct Case {
    int passes;
    const char* adc;
    const char* volts;
    int code;
  };
  for (const Case c :
       {Case{45, "ADC =  0    =", "V =    0   ", 0}, Case{90, "ADC =  128  =", "V =    2.5 ", 128},
        Case{135, "ADC =  255  =", "V =    5   ", 255}}) {
    SuiteDir d;
    const auto r = run_topic(d, 4, "{IDLE " + std::to_string(c.passes - 1) + "}");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const Screen& s = *r.screen;
    EXPECT_EQ(screen_text(s, 6, 34, 13), c.adc) << c.passes;
    EXPECT_EQ(screen_text(s, 5, 34, 11), c.volts) << c.passes;
    std::string bits;
    for (int bit = 7; bit >= 0; --bit)
      bits += std::string(bit < 7 ? " " : "") + (((c.code >> bit) & 1) ? "1" : "0");
    for (const int row : {7, 12, 18})
      EXPECT_EQ(screen_text(s, row, 34, 15), bits) << c.passes << " row " << row;
    EXPECT_EQ(screen_text(s, 19, 34, 7), std::string("= ") + (std::string(c.adc).substr(6, 5)))
        << c.passes;
    EXPECT_EQ(screen_text(s, 20, 34, 8),
              std::string("= ") + std::string(c.volts).substr(6, 5) + "V")
        << c.passes;
    // The code goes to the port on every pass.
    EXPECT_EQ(writes_to(r, kBase0).size(), static_cast<std::size_t>(c.passes + 1));
    EXPECT_EQ(writes_to(r, kBase0).back(), c.code) << c.passes;
  }
}

TEST(ConverterDemo, RateAndSampleStopAtTheirLimits) {
  struct Case {
    std::string keys;
    std::string rate, sample;
  };
  const Case cases[] = {
      {"", "1  ", "1  "},
      {"-/", "1  ", "1  "},
      {repeat("+", 130), "128  ", "1  "},
      {repeat("+", 130) + "-", "127  ", "1  "},
      {repeat("*", 300), "1  ", "256  "},
      {repeat("*", 300) + "/", "1  ", "255  "},
  };
  for (const Case& c : cases) {
    SuiteDir d;
    const auto r = run_topic(d, 4, c.keys);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(screen_text(*r.screen, 23, 57, static_cast<int>(c.rate.size())), c.rate) << c.keys;
    EXPECT_EQ(screen_text(*r.screen, 23, 75, static_cast<int>(c.sample.size())), c.sample)
        << c.keys;
    EXPECT_EQ(cell_colour(*r.screen, 23, 57), 10);
  }
}

// The output window's height in column x (the top of the green trace), or -1.
int output_y(const Screen& s, int x) {
  for (int y = 97; y <= 295; ++y)
    if (s.pixel(x, y) == 10) return y;
  return -1;
}

TEST(ConverterDemo, SampleIntervalHoldsTheOutput) {
  SuiteDir d;
  // Sample interval 1: the output follows the sine, a new height nearly every column.
  const auto every = run_topic(d, 4, "{IDLE 3}");
  // Interval 60: flat steps broken by rare risers.
  const auto held = run_topic(d, 4, repeat("*", 59) + "{IDLE 3}");
  ASSERT_EQ(held.exit_status, 0) << held.message;
  auto changes = [](const Screen& s) {
    int n = 0;
    for (int x = 447; x <= 625; ++x) n += output_y(s, x) != output_y(s, x - 1);
    return n;
  };
  EXPECT_GT(changes(*every.screen), 100);
  EXPECT_GE(changes(*held.screen), 2);
  EXPECT_LE(changes(*held.screen), 8);
}

TEST(ConverterDemo, DrawsTheChain) {
  SuiteDir d;
  const auto r = run_topic(d, 4, "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 26, 30), "ANALOGUE-DIGITAL-ANALOGUE DEMO");
  EXPECT_EQ(screen_text(s, 4, 35, 13), "A-D CONVERTER");
  EXPECT_EQ(screen_text(s, 14, 37, 8), "COMPUTER");
  EXPECT_EQ(screen_text(s, 21, 35, 13), "D-A CONVERTER");
  EXPECT_EQ(screen_text(s, 23, 3, 73),
            "<M> MENU  <B> BINARY STEP ON/OFF  <+ -> WAVEFORM RATE 1    <* /> SAMPLE 1");
  // Filled arrow heads.
  EXPECT_EQ(s.pixel(230, 70), 14);
  EXPECT_EQ(s.pixel(323, 120), 14);
  EXPECT_EQ(s.pixel(323, 218), 14);
  EXPECT_EQ(s.pixel(410, 266), 14);
  // The boxes.
  EXPECT_EQ(s.pixel(14, 200), 15);
  EXPECT_EQ(s.pixel(626, 200), 15);
  EXPECT_EQ(s.pixel(252, 170), 15);
  // The first pass's voltage line shows in light green, later ones in yellow.
  EXPECT_EQ(cell_colour(s, 5, 34), 10);
  const auto later = run_topic(d, 4, "{IDLE 1}");
  EXPECT_EQ(cell_colour(*later.screen, 5, 34), 14);
}

TEST(ConverterDemo, BinaryStepAnimatesAndAKeyStopsIt) {
  SuiteDir d;
  // B on the first pass; the second pass runs the whole animation (381 frames of one tick),
  // polling after each of the 8 bits.
  const auto full = run_topic(d, 4, "b{IDLE 8}");
  ASSERT_EQ(full.exit_status, 0) << full.message;
  EXPECT_GT(full.elapsed_us, 381 * 50000);
  // A key on the first bit stops it at once; the readouts still show the whole code.
  const auto stopped = run_topic(d, 4, "BX");
  ASSERT_EQ(stopped.exit_status, 0) << stopped.message;
  EXPECT_LT(stopped.elapsed_us, 100 * 60000);
  const Screen& s = *stopped.screen;
  EXPECT_EQ(screen_text(s, 12, 34, 15), screen_text(s, 18, 34, 15));
  EXPECT_EQ(cell_colour(s, 12, 34), 10);
  // The step is off again after a second B.
  const auto off = run_topic(d, 4, "B{IDLE 8}B{IDLE 3}");
  EXPECT_LT(off.elapsed_us - full.elapsed_us, 1000000);
}

TEST(ConverterDemo, TimerWaitEndsAcrossMidnight) {
  SuiteDir d;
  const auto r = run_topic(d, 4, "B{IDLE 8}", "", 0, 0, 86399.0);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_GT(r.elapsed_us, 381 * 50000);
}

}  // namespace
}  // namespace voltwise
