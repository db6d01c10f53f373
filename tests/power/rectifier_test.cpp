// The three rectifier pages on their shared frame: calculator lines and their cuts, the
// smoothing states with the capacitor put in and out, and the waves moving one pixel a redraw.
#include <cstring>

#include "power_support.h"

namespace voltwise {
namespace {

using namespace testing;

struct Page {
  const char* name;
  std::string open;
  int calc_column, cut_width;
  int capacitor_y;
  Colour rail_colour;  // the rails under the capacitor's end dots
  Colour xor_colour;   // the dots' white over the rail
  const char* hint;
};

const Page kHalfWave{"half-wave",
                     kOpenHalfWave,
                     18,
                     38,
                     168,
                     14,
                     1,
                     "TYPICALLY 4700\xE6"
                     "F x Idc"};
const Page kBiPhase{"bi-phase",
                    kOpenBiPhase,
                    19,
                    37,
                    168,
                    14,
                    1,
                    "TYPICALLY 2200\xE6"
                    "F x Idc"};
const Page kBridge{"bridge",
                   kOpenBridge,
                   18,
                   37,
                   200,
                   11,
                   4,
                   "TYPICALLY 2200\xE6"
                   "F x Idc"};
const Page* const kPages[] = {&kHalfWave, &kBiPhase, &kBridge};

HeadlessResult run_page(const Page& p, const std::string& keys) {
  return run_power(std::string(p.open) + keys);
}

std::string padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

TEST(RectifierPages, CalculationLinesAndTheirCuts) {
  const struct {
    const Page* page;
    std::string keys;
    const char* volts_text;  // row 8 from column 38
    const char* line;        // row 9, blanks to the cut width
  } cases[] = {
      {&kHalfWave, "", "12V:", "Peak Vdc = 12 x 1.414 - 0.7 = 16.3V"},
      {&kBiPhase, "", "12V:", "Peak Vdc = 12 x 0.71 - 0.7 = 7.8V"},
      {&kBridge, "", "12V:", "Peak Vdc = 12 x 1.414 - 1.4V = 15.6V"},
      {&kHalfWave, "+", " 13V:   ", "Peak Vdc = 13 x 1.414 - 0.7 = 17.7V"},
      {&kBiPhase, "*++", " 24V:   ", "Peak Vdc = 24 x 0.71 - 0.7 = 16.3V"},
      {&kHalfWave, "//", " 1V:   ", "Peak Vdc = 1 x 1.414 - 0.7 = .7V"},
      {&kBiPhase, "//", " 1V:   ", "Peak Vdc = 1 x 0.71 - 0.7 = 0V"},
      {&kBridge, "-----------", " 1V:   ", "Peak Vdc = 1 x 1.414 - 1.4V = 0V"},
      {&kBridge, "********++++++++", " 100V:   ", "Peak Vdc = 100 x 1.414 - 1.4V = 140V"},
      {&kBridge, "********+++++++++", " 101V:   ", "Peak Vdc = 101 x 1.414 - 1.4V = 141.4"},
      {&kBridge, std::string(99, '*'), " 1000V:   ", "Peak Vdc = 1000 x 1.414 - 1.4V = 1412"},
      {&kHalfWave, std::string(99, '*') + "+",
       " 1000V:   ", "Peak Vdc = 1000 x 1.414 - 0.7 = 1413.3"},
      {&kHalfWave, std::string(99, '*') + "/",
       " 990V:   ", "Peak Vdc = 990 x 1.414 - 0.7 = 1399.2V"},
  };
  for (const auto& c : cases) {
    const Page& p = *c.page;
    const auto r = run_page(p, "{IDLE 1}" + c.keys);
    const Screen& s = *r.screen;
    const std::string volts = c.volts_text;
    if (c.keys.empty()) {
      EXPECT_EQ(screen_text(s, 8, 21, 22), "Example for Vac = 12V:") << p.name;
    } else {
      EXPECT_EQ(screen_text(s, 8, 38, static_cast<int>(volts.size())), volts)
          << p.name << " " << c.keys;
    }
    EXPECT_EQ(screen_text(s, 9, p.calc_column, p.cut_width), padded(c.line, p.cut_width))
        << p.name << " " << c.keys;
    // Nothing beyond the cut (where the output box's edge does not already fill that cell).
    if (p.calc_column + p.cut_width <= 55) {
      EXPECT_EQ(screen_text(s, 9, p.calc_column + p.cut_width, 1), " ") << p.name << " " << c.keys;
    }
  }
}

TEST(RectifierPages, CalculationKeysLeaveTheWavesWhereTheyAre) {
  for (const Page* p : kPages) {
    const auto before = run_page(*p, "{IDLE 1}");
    const auto after = run_page(*p, "{IDLE 1}+-*/");
    for (int x = 15; x <= 625; ++x)
      for (int y = 89; y <= 231; ++y)
        if (x <= 103 || x >= 446) {
          ASSERT_EQ(before.screen->pixel(x, y), after.screen->pixel(x, y))
              << p->name << " " << x << "," << y;
        }
  }
}

TEST(RectifierPages, SmoothingStatesPutTheCapacitorInAndOut) {
  for (const Page* p : kPages) {
    const int plate_y = p->capacitor_y + 25;  // the solid plate, y + 23 to y + 28
    const Point dot_top{352, p->capacitor_y - 11}, dot_bottom{352, p->capacitor_y + 53};
    const struct {
      const char* keys;
      const char* title;
      int title_column;
      bool capacitor;
    } states[] = {
        {"", "    UNSMOOTHED DC ", 58, false},
        {"C", "  IDEAL SMOOTHING", 58, true},
        {"cC", "  UNDER-SMOOTHED:", 59, true},
        {"CcC", "    UNSMOOTHED DC ", 58, false},
    };
    for (const auto& st : states) {
      const auto r = run_page(*p, std::string("{IDLE 1}") + st.keys);
      const Screen& s = *r.screen;
      const std::string title = st.title;
      const std::string where = std::string(p->name) + " after \"" + st.keys + "\"";
      EXPECT_EQ(screen_text(s, 5, st.title_column, static_cast<int>(title.size())), title) << where;
      EXPECT_EQ(s.pixel(352, plate_y), st.capacitor ? 14 : 0) << where;
      EXPECT_EQ(s.pixel(dot_top.x, dot_top.y), st.capacitor ? p->xor_colour : p->rail_colour)
          << where;
      EXPECT_EQ(s.pixel(dot_bottom.x, dot_bottom.y), st.capacitor ? p->xor_colour : p->rail_colour)
          << where;
      if (st.capacitor) {
        EXPECT_EQ(s.pixel(dot_top.x, dot_top.y - 1), 15) << where;  // the dot above the rail
      }
      if (title.find("UNSMOOTHED") != std::string::npos) {
        EXPECT_EQ(screen_text(s, 17, 57, 22), p->hint) << where;
        EXPECT_EQ(screen_text(s, 18, 57, 22), "       PRESS <C>      ") << where;
      }
    }
  }
}

// The lowest and highest y of the output curve (colour 15) over the output box.
std::pair<int, int> output_span(const Screen& s) {
  int top = 999, bottom = 0;
  for (int x = 447; x <= 625; ++x)
    for (int y : lit_rows(s, x, 89, 168, 15)) top = std::min(top, y), bottom = std::max(bottom, y);
  return {top, bottom};
}

TEST(RectifierPages, WhatTheOutputBoxShowsInEachState) {
  for (const Page* p : kPages) {
    const bool half = p == &kHalfWave;
    // Unsmoothed: the rectified wave, down to the zero line.
    const auto unsmoothed = run_page(*p, "{IDLE 1}");
    EXPECT_EQ(output_span(*unsmoothed.screen), std::make_pair(91, 161)) << p->name;
    // Ideal: a flat line at the peak.
    const auto ideal = run_page(*p, "{IDLE 1}C");
    for (int x = 446; x <= 625; ++x)
      EXPECT_EQ(lit_rows(*ideal.screen, x, 89, 168, 15), std::vector<int>{91}) << x;
    // Under-smoothed: the capacitor falls to about 0.71 (half-wave) or 0.86 (full-wave) of the
    // peak.
    const auto under = run_page(*p, "{IDLE 1}CC");
    const auto [top, bottom] = output_span(*under.screen);
    EXPECT_EQ(top, 91) << p->name;
    EXPECT_NEAR(bottom, half ? 231 - (0.711 * 70 + 70) : 231 - (0.859 * 70 + 70), 1.5) << p->name;
    // It rises with the wave, is set to the peak at 92 degrees and falls in a straight line: no
    // column holds more than a short stroke.
    for (int x = 448; x <= 624; ++x)
      EXPECT_LE(lit_rows(*under.screen, x, 89, 168, 15).size(), 5u) << p->name << " x " << x;
  }
}

TEST(RectifierPages, OtherKeysRedrawTheWavesOnePixelFurtherRight) {
  for (const Page* p : kPages) {
    const auto before = run_page(*p, "{IDLE 1}");
    for (const char* key : {"x", "{RIGHT}", "{ENTER}"}) {
      const auto after = run_page(*p, std::string("{IDLE 1}") + key);
      EXPECT_TRUE(shifted_right(*before.screen, *after.screen, 447, 624, 89, 168))
          << p->name << " " << key;
      EXPECT_TRUE(shifted_right(*before.screen, *after.screen, 17, 102, 28, 322))
          << p->name << " " << key;
    }
  }
}

TEST(RectifierPages, MenuKeyReturnsAndEachVisitStartsUnsmoothed) {
  for (const Page* p : kPages) {
    const auto back = run_page(*p, "{IDLE 1}CCm");
    EXPECT_EQ(screen_text(*back.screen, 2, 23, 31), "VOLTWISE 2000 POWER SUPPLY MENU") << p->name;
    const auto again = run_page(*p, "{IDLE 1}CCM{ENTER}{IDLE 1}");  // the selection is kept
    EXPECT_EQ(screen_text(*again.screen, 5, 58, 18), "    UNSMOOTHED DC ") << p->name;
    EXPECT_EQ(again.screen->pixel(352, p->capacitor_y + 25), 0) << p->name;
    EXPECT_EQ(screen_text(*again.screen, 9, p->calc_column, 10), "Peak Vdc =") << p->name;
    EXPECT_EQ(screen_text(*again.screen, 9, p->calc_column + 10, 3), " 12") << p->name;
  }
}

}  // namespace
}  // namespace voltwise
