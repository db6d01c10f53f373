// The parallel port data display and set page (topic 0).
#include "interface_support.h"

namespace voltwise {
namespace {

using namespace testing;

// Every input at the given levels; the converter (on input 1 while selected) answers with the
// same level.
std::string all_inputs(bool in0_to_3_high, bool in4_high, int unused_bits) {
  const std::string lvl = in0_to_3_high ? "high" : "low";
  return "in0=" + lvl + ",in1=" + lvl + ",in2=" + lvl + ",in3=" + lvl +
         ",in4=" + (in4_high ? "high" : "low") + ",adc=dc:" + (in0_to_3_high ? "255" : "0") +
         ",unused_bits=" + std::to_string(unused_bits);
}

TEST(PortDisplay, RawAndCorrectedBytes) {
  struct Case {
    std::string sim;
    std::string raw_bits, raw_value, new_bits, new_value;
  };
  const Case cases[] = {
      // Input 4 high reads 0 at the register: raw 0, corrected 16.
      {all_inputs(false, true, 0), "0 0 0 0 0 0 0 0", " 0  ", "0 0 0 1 0 0 0 0", " 16  "},
      // Everything high at the register: raw 255, corrected 15.
      {all_inputs(true, false, 7), "1 1 1 1 1 1 1 1", " 255  ", "0 0 0 0 1 1 1 1", " 15  "},
      // Inputs 0 to 4 at their true levels all high: raw 120, corrected 31.
      {all_inputs(true, true, 0), "0 1 1 1 1 0 0 0", " 120  ", "0 0 0 1 1 1 1 1", " 31  "},
  };
  for (const Case& c : cases) {
    SuiteDir d;
    const auto r = run_topic(d, 0, "{IDLE 2}", c.sim);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const Screen& s = *r.screen;
    EXPECT_EQ(screen_text(s, 8, 20, 15), c.raw_bits) << c.sim;
    EXPECT_EQ(screen_text(s, 9, 19, static_cast<int>(c.raw_value.size())), c.raw_value) << c.sim;
    EXPECT_EQ(screen_text(s, 8, 56, 15), c.new_bits) << c.sim;
    EXPECT_EQ(screen_text(s, 9, 55, static_cast<int>(c.new_value.size())), c.new_value) << c.sim;
    EXPECT_EQ(cell_colour(s, 8, 20), 15);
  }
}

TEST(PortDisplay, DrawsItsLayout) {
  SuiteDir d;
  const auto r = run_topic(d, 0, "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 20, 42), "DISPLAY/SET DATA ON PARALLEL PORT AT &H378");
  EXPECT_EQ(cell_colour(s, 2, 20), 11);
  EXPECT_EQ(cell_colour(s, 2, 57), 14);
  // Row 11 touches the boxes' bottom outlines, so each colour is read on its own.
  EXPECT_EQ(screen_text(s, 11, 9, 20, 10), "CORRECTION FORMULA: ");
  EXPECT_EQ(screen_text(s, 11, 29, 43, 11), "NEW VALUE = ((ORIG VALUE + 128) \\ 8) AND 31");
  EXPECT_EQ(screen_text(s, 16, 29, 23), "BIT NO  7 6 5 4 3 2 1 0");
  EXPECT_EQ(screen_text(s, 17, 31, 4), "BYTE");
  EXPECT_EQ(screen_text(s, 17, 37, 15), "0 0 0 0 0 0 0 0");
  EXPECT_EQ(screen_text(s, 23, 3, 75),
            "CHANGE PORT ADDRESS <P>   RETURN TO MENU <M>   OUTPUT COUNTER UP/DOWN <+ ->");
  // The three boxes: grey between their outlines.
  EXPECT_EQ(s.pixel(50, 44), 7);
  EXPECT_EQ(s.pixel(338, 44), 7);
  EXPECT_EQ(s.pixel(194, 170), 7);
  EXPECT_EQ(s.pixel(198, 174), 0);
}

TEST(PortDisplay, CounterWrapsBothWaysAndWritesAtOnce) {
  SuiteDir d;
  const auto r = run_topic(d, 0, "-");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(writes_to(r, kBase0), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(screen_text(*r.screen, 17, 37, 15), "1 1 1 1 1 1 1 1");
  EXPECT_EQ(screen_text(*r.screen, 18, 36, 7), " 255   ");

  const auto up = run_topic(d, 0, "-+++");
  EXPECT_EQ(writes_to(up, kBase0), (std::vector<int>{0, 0, 255, 0, 1, 2}));
  EXPECT_EQ(screen_text(*up.screen, 17, 37, 15), "0 0 0 0 0 0 1 0");
  EXPECT_EQ(screen_text(*up.screen, 18, 36, 7), " 2     ");
}

TEST(PortDisplay, NumeralKeysToggleBitsAndEightAndNineChangeNothing) {
  SuiteDir d;
  const auto r = run_topic(d, 0, "07+");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  // 1, then 129, then the counter carries on from 129.
  EXPECT_EQ(writes_to(r, kBase0), (std::vector<int>{0, 0, 1, 129, 130}));
  EXPECT_EQ(screen_text(*r.screen, 17, 37, 15), "1 0 0 0 0 0 1 0");

  const auto bits = run_topic(d, 0, "07");
  const auto with_89 = run_topic(d, 0, "0789");
  EXPECT_EQ(writes_to(with_89, kBase0), (std::vector<int>{0, 0, 1, 129, 129, 129}));
  EXPECT_EQ(bits.screen->pixels(), with_89.screen->pixels());
  // A counter step after 8 and 9 still counts from the shown byte.
  const auto after = run_topic(d, 0, "0789-");
  EXPECT_EQ(writes_to(after, kBase0).back(), 128);
}

TEST(PortDisplay, PortKeyMovesLaterReadsAndWrites) {
  SuiteDir d;
  // Input 1 is the converter's output. The converter on the first port is selected by the 0
  // written at start-up and puts out the top bit of 255; nothing ever selects the one on the
  // second port, so there input 1 reads low.
  const std::string sim = "in0=low,in1=adc,in2=low,in3=low,in4=high,adc=dc:255";
  const auto before = run_topic(d, 0, "{IDLE 2}", sim);
  EXPECT_EQ(screen_text(*before.screen, 8, 20, 15), "0 0 0 1 0 0 0 0");

  const auto r = run_topic(d, 0, "P{IDLE 2}", sim);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(screen_text(*r.screen, 2, 57, 5), "&H278");
  EXPECT_EQ(cell_colour(*r.screen, 2, 57), 14);
  EXPECT_EQ(screen_text(*r.screen, 8, 20, 15), "0 0 0 0 0 0 0 0");
  // Nothing goes to the new port until the byte next changes.
  EXPECT_TRUE(writes_to(r, kBase1).empty());

  const auto changed = run_topic(d, 0, "P5PP+M", sim);
  // The bit set on the second port is cleared on leaving, like the current port's.
  EXPECT_EQ(writes_to(changed, kBase1), (std::vector<int>{32, 0}));
  // Start-up and the page's first refresh write 0.
  EXPECT_EQ(writes_to(changed, kBase0), (std::vector<int>{0, 0, 33, 0}));
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "0\n10\n 0\n 0\n");

  const auto left = run_topic(d, 0, "PPm", sim);
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "0\n10\n 2\n 0\n");
  EXPECT_EQ(left.port_writes.back(), (std::pair<int, int>{kBase2, 0}));
}

}  // namespace
}  // namespace voltwise
