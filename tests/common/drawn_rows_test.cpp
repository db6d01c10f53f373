// The wipes of a moving page that touch only the rows a column may hold trace in: the same
// pixels as wipes of the whole height, whatever stood in the area before, however many traces
// share a column and wherever they stray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/page_drawing.h"

namespace voltwise {
namespace {

constexpr int kTop = 40, kBottom = 300;

// Sweeps `traces` random walks across the area three times, wiping each column ahead of its
// step: one screen by whole columns, the other through `Rows`. `foreign_at`: a column at which
// something else draws into the area (both screens), and the rows are told to forget.
template <typename Rows>
void expect_alike(int traces, int foreign_at = -1) {
  Screen whole, kept;
  for (Screen* s : {&whole, &kept}) {
    // What stands in the area when the page opens is not known to the wipes.
    s->fill_box({10, 20}, {610, 330}, 9);
    s->locate(10, 20);
    s->print_text("BEFORE THE TRACES");
  }
  Rows rows(kTop, kBottom);
  std::uint32_t seed = 2026;
  auto random = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  std::vector<int> y(static_cast<std::size_t>(traces), 170);
  for (int pass = 0; pass < 3; ++pass) {
    for (int x = 20; x <= 600; ++x) {
      whole.draw_line({x, kTop}, {x, kBottom}, 0);
      rows.wipe(kept, x);
      for (int& level : y) {
        const Point from{x - 1, level};
        level = std::clamp(level + random(61) - 30, 0, 349);  // now and then beyond the area
        const Point to{x, level};
        whole.draw_line(from, to, 14);
        kept.draw_line(from, to, 14);
        rows.line(from, to);
      }
      if (x == foreign_at && pass == 1) {
        if constexpr (requires { rows.forget(); }) {
          for (Screen* s : {&whole, &kept}) s->fill_box({x + 5, 100}, {x + 40, 200}, 12);
          rows.forget();
        }
      }
      ASSERT_TRUE(whole.pixels() == kept.pixels()) << "pass " << pass << ", column " << x;
    }
  }
}

TEST(DrawnRows, WipesGiveThePixelsOfWholeColumns) {
  expect_alike<DrawnRows>(1);
  expect_alike<DrawnRows>(3);  // one stretch spans them all: still right, if less spared
}

TEST(DrawnRows, SomethingElseDrawnIsWipedOnceForgotten) { expect_alike<DrawnRows>(1, 300); }

TEST(DrawnRowSet, WipesGiveThePixelsOfWholeColumnsWithSeveralTraces) {
  expect_alike<DrawnRowSet>(1);
  expect_alike<DrawnRowSet>(5);
}

}  // namespace
}  // namespace voltwise
