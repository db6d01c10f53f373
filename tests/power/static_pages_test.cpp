// The two static pages: only a plain M or m leaves, and the drawing order shows where labels,
// lines and exclusive-or puts meet.
#include "power_support.h"

namespace voltwise {
namespace {

using namespace testing;

bool same_picture(const Screen& a, const Screen& b) { return a.pixels() == b.pixels(); }

TEST(StaticPages, OnlyPlainMAndEscapeLeave) {
  for (const std::string& open : {kOpenMiscellany, kOpenNegativeDual}) {
    const auto drawn = run_power(std::string(open) + "{IDLE 1}");
    for (const char* key : {"{ENTER}", "7", "x", "q", "{RIGHT}", "{EXT m}", "{UP}", "{PGDN}"}) {
      const auto r = run_power(std::string(open) + "{IDLE 1}" + key + "{IDLE 5}");
      EXPECT_TRUE(same_picture(*drawn.screen, *r.screen)) << open << " " << key;
    }
    for (const char* key : {"M", "m", "{ESC}"}) {
      const auto r = run_power(std::string(open) + "{IDLE 3}" + key);
      EXPECT_EQ(screen_text(*r.screen, 2, 23, 31), "VOLTWISE 2000 POWER SUPPLY MENU")
          << open << " " << key;
      EXPECT_EQ(r.outcome.last_program, "ZEMOJ001");
    }
  }
}

TEST(MiscellanyPage, TextsAndDrawingOrder) {
  const auto r = run_power(std::string(kOpenMiscellany) + "{IDLE 1}");
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 24, 23, 31), " MENU <M>     NO OTHER CONTROLS");
  EXPECT_EQ(cell_colour(s, 24, 29), 14);
  EXPECT_EQ(screen_text(s, 4, 7, 12), "ZENER BUFFER");
  EXPECT_EQ(screen_text(s, 13, 25, 22), "7812  +12V  7815  +15V");
  EXPECT_EQ(screen_text(s, 22, 51, 27), "not provide mains isolation");
  EXPECT_EQ(screen_text(s, 21, 51, 5, 10), "NOTE:");
  EXPECT_EQ(screen_text(s, 21, 56, 20, 14), " Autotransformers do");
  // "IN  OUT" went over blanks only: "Vdc" stays on the left of the regulator.
  EXPECT_EQ(screen_text(s, 6, 25, 3, 10), "Vdc");
  EXPECT_EQ(screen_text(s, 6, 32, 7, 14), "IN  OUT");
  // The regulator body's bottom edge crosses the top of the "IC1" cells unbroken.
  for (int x = 248; x <= 271; ++x) EXPECT_EQ(s.pixel(x, 99), 15) << x;
  // The regulator's junctions are the dot image, put with OR.
  EXPECT_EQ(s.pixel(275, 120), 15);
  EXPECT_EQ(s.pixel(230, 120), 15);
  EXPECT_EQ(s.pixel(230, 121), 0);
  // The zener buffer frame is drawn last.
  EXPECT_EQ(s.pixel(16, 200), 15);
  EXPECT_EQ(s.pixel(168, 35), 15);
  // Autotransformer turns bulge right, towards the core.
  EXPECT_EQ(s.pixel(551, 88), 15);
  EXPECT_EQ(s.pixel(537, 88), 0);
}

TEST(NegativeDualPage, ExclusiveOrPutsLabelMovesAndOpaqueLabels) {
  const auto r = run_power(std::string(kOpenNegativeDual) + "{IDLE 1}");
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 22, 37), "NEGATIVE AND DUAL-RAIL POWER SUPPLIES");
  EXPECT_EQ(screen_text(s, 18, 69, 8), "MENU <M>");
  EXPECT_EQ(screen_text(s, 21, 43, 15, 14), "AC  BRIDGE   0V");  // the pins cross the blanks
  // Bi-phase capacitor: the half-wave capacitor put by exclusive-or onto the yellow rails, so
  // a blue line runs through each of its dots.
  EXPECT_EQ(s.pixel(220, 213), 1);
  EXPECT_EQ(s.pixel(220, 277), 1);
  EXPECT_EQ(s.pixel(220, 211), 15);
  EXPECT_EQ(s.pixel(200, 213), 14);
  // Half-wave section: the rails were drawn after the capacitor, yellow through its dots; the
  // resistor's dots came after the rails and are solid.
  EXPECT_EQ(s.pixel(172, 59), 14);
  EXPECT_EQ(s.pixel(172, 57), 15);
  EXPECT_EQ(s.pixel(200, 59), 15);
  EXPECT_EQ(s.pixel(200, 123), 15);
  // The lower dual-rail capacitor is an OR copy of the upper one, 54 pixels lower.
  for (int y = 125; y <= 130; ++y) EXPECT_EQ(s.pixel(538, y), 14) << y;
  EXPECT_EQ(s.pixel(531, 116), 14);
  EXPECT_EQ(s.pixel(538, 118), 0);
  // Bi-phase diodes point from the secondary's ends to the upper rail marked "0V": their
  // cathode bars stand on the rail side, so the centre-tap rail below is the negative one.
  EXPECT_EQ(screen_text(s, 15, 32, 2, 14), "0V");
  EXPECT_EQ(screen_text(s, 21, 31, 3, 14), "-VE");
  for (const int c : {213, 275}) {
    for (int y = c - 10; y <= c + 10; ++y) EXPECT_EQ(s.pixel(176, y), 14) << c << "," << y;
    EXPECT_EQ(s.pixel(156, c - 9), 14) << c;  // the triangle's base
    EXPECT_EQ(s.pixel(154, c - 9), 0) << c;   // no bar on the secondary's side
  }
  // The "Vac" labels hide their arrows behind their cells.
  for (const auto& [x, top, bottom] :
       {std::tuple{116, 84, 97}, std::tuple{132, 224, 237}, std::tuple{404, 70, 83}}) {
    EXPECT_EQ(s.pixel(x, top - 1), 15) << x;
    for (int y = top; y <= bottom; ++y) EXPECT_NE(s.pixel(x, y), 15) << x << "," << y;
  }
  // The moved labels stand off the text grid; "0V" stays in its cell.
  // The "+VE" rectangle reaches into the top pixel row of "RL+" (y 58) and takes the top
  // strokes of its "R" and "L" with it, so only its "+" is whole.
  const struct {
    int x, y;
    const char* text;
  } moved[] = {{576, 38, "+VE"}, {576, 148, "-VE"}, {592, 62, "+"}, {576, 116, "RL-"}};
  for (const auto& m : moved)
    for (int i = 0; m.text[i] != 0; ++i)
      EXPECT_EQ(glyph_at(s, m.x + 8 * i, m.y, 14), m.text[i]) << m.text;
  EXPECT_EQ(screen_text(s, 8, 73, 2, 14), "0V");
  // Windings: 9 turns in the half-wave section, two groups of 5 in the bi-phase one.
  EXPECT_EQ(s.pixel(95, 59), 15);  // upper lead of the 9-turn secondary
  EXPECT_EQ(s.pixel(95, 45), 0);   // the 13-turn one is gone
  EXPECT_EQ(s.pixel(101, 235), 15);
  EXPECT_EQ(s.pixel(101, 255), 15);
  EXPECT_EQ(s.pixel(88, 245), 0);  // the centre tap gap
}

}  // namespace
}  // namespace voltwise
