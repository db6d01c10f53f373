// Small routines that every program of the suite shares.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/screen.h"

namespace voltwise {

// The double frame: two white outlines with light grey between them.
void draw_frame(Screen& s);
// Wipes everything inside the inner frame line, leaving the frame intact.
void clear_inner_area(Screen& s);

// Inverts the highlight bar at text column x, text row y in place (capture, then put with the
// complement action); a second call at the same place restores the picture. `buffer` keeps
// the capture.
void toggle_highlight_bar(Screen& s, Image& buffer, int column_x, int row_y);

// The sine of `phase` degrees; then the phase advances 4 degrees, wrapping above 360.
float sine_step(float& phase);

// One line of a page's table of texts. A row of 0 continues at the cursor (same line).
struct TextCell {
  int row = 0;
  int column = 0;
  Colour colour = 15;
  std::string_view text;
  Break brk = Break::No;
};
void print_at(Screen& s, int row, int column, Colour colour, std::string_view text,
              Break brk = Break::No);
void print_cells(Screen& s, std::span<const TextCell> cells);

// For each pixel column of a trace area (the rows from `top` to `bottom`), the rows that may
// hold something other than black: outside them the column is known to be black. A moving
// page wipes a column of its area at every step of its trace; wiping only those rows gives the
// same pixels as a wipe of the whole height, for a few pixels instead of the whole column (a
// cache line a pixel). While the area is kept so, only the lines noted here and the wipes may
// draw in it; what stands there when the page opens is not known.
class DrawnRows {
 public:
  DrawnRows(int top, int bottom) : top_(top), bottom_(bottom) { rows_.fill({top, bottom}); }
  // A line between two points was drawn. Inline, as wipe: a trace notes one at every step.
  void line(Point a, Point b) {
    const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    for (int x = std::max(std::min(a.x, b.x), 0); x <= std::min(std::max(a.x, b.x), kLast); ++x) {
      Span& r = rows_[static_cast<std::size_t>(x)];
      r.top = std::min(r.top, y0);
      r.bottom = std::max(r.bottom, y1);
    }
  }
  // Columns first to last were made black over the whole area.
  void wiped(int first, int last);
  // Draws the black line down column x over the area where it may change a pixel; gives false
  // when there was nothing to wipe.
  bool wipe(Screen& s, int x) {
    if (x < 0 || x > kLast) return false;
    Span& r = rows_[static_cast<std::size_t>(x)];
    const int top = std::max(r.top, top_), bottom = std::min(r.bottom, bottom_);
    r = {};
    if (top > bottom) return false;
    s.draw_line({x, top}, {x, bottom}, 0);
    return true;
  }
  // Something else drew in the area: nothing is known of it again.
  void forget() { rows_.fill({top_, bottom_}); }

 private:
  static constexpr int kLast = kScreenWidth - 1;
  struct Span {
    int top = kScreenHeight, bottom = -1;  // none
  };
  int top_, bottom_;
  std::array<Span, kScreenWidth> rows_;
};

// The same for an area whose columns hold several traces apart (the logic demo's five): every
// row of a column is kept, not the one stretch that spans them all.
class DrawnRowSet {
 public:
  DrawnRowSet(int top, int bottom);
  // A line between two points was drawn. Inline: a trace notes one at every step.
  void line(Point a, Point b) {
    const int y0 = std::max(std::min(a.y, b.y), top_), y1 = std::min(std::max(a.y, b.y), bottom_);
    if (y0 > y1) return;
    for (int x = std::max(std::min(a.x, b.x), 0); x <= std::min(std::max(a.x, b.x), kLast); ++x)
      mark(rows_[static_cast<std::size_t>(x)], y0, y1);
  }
  // Draws black down column x over the rows of the area where it may change a pixel.
  void wipe(Screen& s, int x);

 private:
  static constexpr int kLast = kScreenWidth - 1;
  static constexpr int kWords = (kScreenHeight + 63) / 64;
  // Bit y of a column: row y may hold something other than black.
  using Column = std::array<std::uint64_t, kWords>;
  static void mark(Column& c, int y0, int y1) {
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    const auto w0 = static_cast<std::size_t>(y0 / 64), w1 = static_cast<std::size_t>(y1 / 64);
    if (w0 == w1) {
      c[w0] |= (kAll >> (63 - (y1 - y0))) << (y0 % 64);
      return;
    }
    c[w0] |= kAll << (y0 % 64);
    for (std::size_t w = w0 + 1; w < w1; ++w) c[w] = kAll;
    c[w1] |= kAll >> (63 - y1 % 64);
  }
  int top_, bottom_;
  std::array<Column, kScreenWidth> rows_{};
};

}  // namespace voltwise
