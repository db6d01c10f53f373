// Shared helpers of the power-supply module's tests: runs of ZEMOJ001 through the headless
// runner and a few ways of reading its pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/page_catalogue.h"
#include "support/suite_fixture.h"

namespace voltwise::testing {

// Sub-menu keys that open each page, from the page catalogue.
inline const std::string kOpenTransformer{page_titled("Transformer principle").keys};
inline const std::string kOpenHalfWave{page_titled("Half-wave rectifier").keys};
inline const std::string kOpenBiPhase{page_titled("Full-wave bi-phase rectifier").keys};
inline const std::string kOpenBridge{page_titled("Full-wave bridge rectifier").keys};
inline const std::string kOpenNegativeDual{page_titled("Negative and dual-rail supplies").keys};
inline const std::string kOpenMiscellany{page_titled("Power supply miscellany").keys};

inline HeadlessResult run_power(const std::string& keys) {
  SuiteDir d;
  HeadlessResult r = d.run("ZEMOJ001", keys);
  EXPECT_EQ(r.exit_status, 0) << r.message;
  return r;
}

// The sub-menu entry the highlight bar stands on (-1 none, -2 several).
inline int submenu_highlight(const Screen& s) {
  int found = -1;
  for (int i = 0; i < 8; ++i) {
    const int x = 39 * (i / 4) + 3, y = i % 4 + 3;
    const int x1 = 8 * x - 1, y1 = 14 * y + 1;
    if (s.pixel(x1, y1) == 15 && s.pixel(x1 + 265, y1 + 12) == 15 && s.pixel(x1 - 1, y1) != 15)
      found = found == -1 ? i : -2;
  }
  return found;
}

// Whether every pixel of columns x0+1..x1 of `after` equals column x-1 of `before` over
// y0..y1: the picture moved one pixel right.
inline ::testing::AssertionResult shifted_right(const Screen& before, const Screen& after, int x0,
                                                int x1, int y0, int y1) {
  int changed = 0;
  for (int x = x0 + 1; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) {
      if (after.pixel(x, y) != before.pixel(x - 1, y))
        return ::testing::AssertionFailure() << "differs at (" << x << "," << y << ")";
      if (before.pixel(x, y) != before.pixel(x - 1, y)) ++changed;
    }
  if (changed == 0) return ::testing::AssertionFailure() << "nothing to shift";
  return ::testing::AssertionSuccess();
}

// The y of every pixel of colour `colour` in column x between y0 and y1.
inline std::vector<int> lit_rows(const Screen& s, int x, int y0, int y1, int colour) {
  std::vector<int> out;
  for (int y = y0; y <= y1; ++y)
    if (s.pixel(x, y) == colour) out.push_back(y);
  return out;
}

}  // namespace voltwise::testing
