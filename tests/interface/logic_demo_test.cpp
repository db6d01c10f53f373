// The digital sampling and logic demo (topic 5).
#include <array>

#include "interface_support.h"

namespace voltwise {
namespace {

using namespace testing;

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// Trace base lines: A, B, AND, OR, XOR; a 1 stands 28 pixels higher.
constexpr std::array<int, 5> kBase = {75, 117, 159, 201, 242};

bool high_at(const Screen& s, int trace, int x) {
  return s.pixel(x, kBase[static_cast<std::size_t>(trace)] - 28) == 10;
}
bool low_at(const Screen& s, int trace, int x) {
  return s.pixel(x, kBase[static_cast<std::size_t>(trace)]) == 10;
}
// A column where a trace steps draws both levels.
bool riser_at(const Screen& s, int trace, int x) {
  return high_at(s, trace, x) && low_at(s, trace, x);
}

// The x of every step of a trace.
std::vector<int> steps(const Screen& s, int trace) {
  std::vector<int> out;
  for (int x = 116; x <= 628; ++x)
    if (riser_at(s, trace, x)) out.push_back(x);
  return out;
}

TEST(LogicDemo, FirstSweep) {
  SuiteDir d;
  const auto r = run_topic(d, 5, "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  // A: high from 116 to 244, low to 373, then 128 high and 129 low.
  for (int x = 116; x <= 244; ++x) EXPECT_TRUE(high_at(s, 0, x)) << x;
  for (int x = 245; x <= 372; ++x) EXPECT_TRUE(low_at(s, 0, x) && !high_at(s, 0, x)) << x;
  EXPECT_EQ(steps(s, 0), (std::vector<int>{244, 373, 501}));
  // B: 0 at 116, then 86 high (117 to 202) and 87 low.
  EXPECT_TRUE(low_at(s, 1, 116));
  for (int x = 117; x <= 202; ++x) EXPECT_TRUE(high_at(s, 1, x)) << x;
  EXPECT_EQ(steps(s, 1), (std::vector<int>{116, 202, 289, 375, 462, 548}));
}

// Every column away from a step: AND, OR and XOR follow A and B.
void expect_gates(const Screen& s, const std::string& what) {
  int checked = 0;
  for (int x = 117; x <= 627; ++x) {
    bool near_step = false;
    for (int t = 0; t < 5; ++t)
      for (int dx = -1; dx <= 1; ++dx) near_step = near_step || riser_at(s, t, x + dx);
    if (near_step) continue;
    const bool a = high_at(s, 0, x), b = high_at(s, 1, x);
    EXPECT_EQ(high_at(s, 2, x), a && b) << what << " x " << x;
    EXPECT_EQ(high_at(s, 3, x), a || b) << what << " x " << x;
    EXPECT_EQ(high_at(s, 4, x), a != b) << what << " x " << x;
    EXPECT_NE(high_at(s, 4, x), low_at(s, 4, x)) << what << " x " << x;
    ++checked;
  }
  EXPECT_GT(checked, 400) << what;
}

TEST(LogicDemo, GatesCombineTheSignals) {
  for (const std::string& keys : std::vector<std::string>{
           "", "{IDLE 3}", "P{IDLE 1}", repeat("-", 50), "{DOWN}" + repeat("/", 4) + "P"}) {
    SuiteDir d;
    const auto r = run_topic(d, 5, keys);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    expect_gates(*r.screen, keys);
  }
}

TEST(LogicDemo, PulseBIsHighForThreeSamplesACycle) {
  SuiteDir d;
  const auto r = run_topic(d, 5, "p");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const auto b = steps(*r.screen, 1);
  ASSERT_GE(b.size(), 4u);
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) EXPECT_EQ(b[i + 1] - b[i], 3) << i;
}

TEST(LogicDemo, HoldFreezesAndTheArrowsShiftB) {
  SuiteDir d;
  const auto first = run_topic(d, 5, "");
  const auto held = run_topic(d, 5, "H{IDLE 20}");
  const auto left = run_topic(d, 5, "H{LEFT}");
  const auto right = run_topic(d, 5, "H{RIGHT}{IDLE 10}");
  const auto twice = run_topic(d, 5, "H{LEFT}{LEFT}");
  ASSERT_EQ(held.exit_status, 0) << held.message;
  EXPECT_EQ(screen_text(*held.screen, 22, 69, 7), "HOLDING");
  EXPECT_EQ(cell_colour(*held.screen, 22, 69), 14);
  // While holding, A starts every sweep from the same phase.
  for (const auto* r : {&held, &left, &right})
    EXPECT_EQ(steps(*r->screen, 0), steps(*first.screen, 0));
  // B moves one sample left or right.
  auto shifted = [](std::vector<int> v, int dx) {
    for (int& x : v) x += dx;
    return v;
  };
  const auto b = steps(*held.screen, 1);
  ASSERT_GE(b.size(), 4u);
  auto inner = [](std::vector<int> v) {
    std::vector<int> out;
    for (int x : v)
      if (x > 120 && x < 620) out.push_back(x);
    return out;
  };
  EXPECT_EQ(inner(steps(*left.screen, 1)), inner(shifted(b, -1)));
  EXPECT_EQ(inner(steps(*right.screen, 1)), inner(shifted(b, 1)));
  // A second arrow moves B on from where the first left it.
  EXPECT_EQ(inner(steps(*twice.screen, 1)), inner(shifted(b, -2)));
  expect_gates(*left.screen, "left");
  // Hold off again: the text goes and the picture moves on.
  const auto off = run_topic(d, 5, "HH");
  EXPECT_EQ(screen_text(*off.screen, 22, 69, 7), "       ");
}

TEST(LogicDemo, ArrowsLeftAndRightDoNothingWithoutHold) {
  SuiteDir d;
  const auto none = run_topic(d, 5, "Q");
  for (const char* keys : {"{LEFT}", "{RIGHT}"}) {
    const auto r = run_topic(d, 5, keys);
    EXPECT_EQ(r.screen->pixels(), none.screen->pixels()) << keys;
  }
}

TEST(LogicDemo, WidthsStopAtOneAnd512AndTheHighlightMoves) {
  SuiteDir d;
  const auto low = run_topic(d, 5, repeat("/", 13) + "-");
  EXPECT_EQ(screen_text(*low.screen, 22, 13, 4), " 1  ");
  const auto high = run_topic(d, 5, "{DOWN}" + repeat("*", 43) + "+");
  EXPECT_EQ(screen_text(*high.screen, 23, 13, 5), " 512 ");
  EXPECT_EQ(screen_text(*high.screen, 22, 13, 5), " 128 ");
  const auto steps10 = run_topic(d, 5, "{UP}*/-*");
  EXPECT_EQ(screen_text(*steps10.screen, 23, 13, 4), " 95 ");
  // The highlight: SIGNAL B after one move either way, SIGNAL A after two.
  auto highlighted = [](const Screen& s, int k) { return s.pixel(32, 14 * (3 * k + 4) + 1) == 15; };
  for (const char* keys : {"{DOWN}", "{UP}"}) {
    const auto r = run_topic(d, 5, keys);
    EXPECT_TRUE(highlighted(*r.screen, 1)) << keys;
    EXPECT_FALSE(highlighted(*r.screen, 0)) << keys;
  }
  const auto back = run_topic(d, 5, "{DOWN}{DOWN}");
  EXPECT_TRUE(highlighted(*back.screen, 0));
  EXPECT_FALSE(highlighted(*back.screen, 1));
  EXPECT_EQ(screen_text(*back.screen, 5, 6, 8, 4), "SIGNAL A");
}

TEST(LogicDemo, DrawsItsLabelsAndTouchesNoPort) {
  SuiteDir d;
  const auto r = run_topic(d, 5, "{IDLE 2}m");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_TRUE(went_to_menu(r));
  // Start-up's 0 and the 0 on leaving only.
  EXPECT_EQ(writes_to(r, kBase0), (std::vector<int>{0, 0}));
  const auto page = run_topic(d, 5, "");
  const Screen& s = *page.screen;
  EXPECT_EQ(screen_text(s, 2, 31, 31), "DIGITAL SAMPLING AND LOGIC DEMO");
  EXPECT_EQ(screen_text(s, 11, 7, 7), "A AND B");
  EXPECT_EQ(screen_text(s, 14, 8, 6), "A OR B");
  EXPECT_EQ(screen_text(s, 17, 7, 7), "A XOR B");
  EXPECT_EQ(screen_text(s, 24, 20, 49), "SIGNAL B SHIFT (WHEN HOLDING) = LEFT/RIGHT ARROWS");
  EXPECT_EQ(screen_text(s, 22, 52, 15), "HOLD ON/OFF = H");
  EXPECT_EQ(screen_text(s, 23, 3, 14), "SIGNAL B = 86 ");
}

}  // namespace
}  // namespace voltwise
