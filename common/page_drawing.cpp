/*
 * Draws frames, highlight bars and text on a Screen, and does the bookkeeping that lets a trace
 * column be blackened without touching all its rows. For DrawnRowSet, line() marks rows as bits,
 * and wipe() later draws black over each marked run and forgets the marks, so a trace line has to
 * be noted before its column is wiped.
 */
#include "common/page_drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace voltwise {

void draw_frame(Screen& s) {
  s.draw_box({2, 2}, {637, 347}, 15);
  s.draw_box({5, 5}, {634, 344}, 15);
  // The seed lies between the two outlines, which must already be there to stop the fill.
  s.flood_fill({3, 3}, 7, 15);
}

void clear_inner_area(Screen& s) { s.fill_box({6, 6}, {633, 343}, 0); }

void toggle_highlight_bar(Screen& s, Image& buffer, int column_x, int row_y) {
  // Column 2, row 3 gives x 15 to 280 and y 43 to 55.
  const int x1 = 8 * column_x - 1, y1 = 14 * row_y + 1;
  const int x2 = 8 * column_x + 264, y2 = y1 + 12;
  buffer = s.capture_rect({x1, y1}, {x2, y2});
  s.put_image({x1, y1}, buffer, PutAction::Complement);
}

float sine_step(float& phase) {
  const float value = std::sin(phase * 0.01745329251993889f);
  phase += 4;
  if (phase > 360) phase -= 360;
  return value;
}

void print_at(Screen& s, int row, int column, Colour colour, std::string_view text, Break brk) {
  s.set_colour(colour);
  s.locate(row, column);
  s.print_text(text, brk);
}

void print_cells(Screen& s, std::span<const TextCell> cells) {
  for (const auto& c : cells) {
    s.set_colour(c.colour);
    if (c.row > 0) s.locate(c.row, c.column);
    s.print_text(c.text, c.brk);
  }
}

void DrawnRows::wiped(int first, int last) {
  for (int x = std::max(first, 0); x <= std::min(last, kLast); ++x)
    rows_[static_cast<std::size_t>(x)] = {};
}

DrawnRowSet::DrawnRowSet(int top, int bottom)
    : top_(std::max(top, 0)), bottom_(std::min(bottom, kScreenHeight - 1)) {
  if (top_ <= bottom_)
    for (Column& c : rows_) mark(c, top_, bottom_);
}

namespace {
// The first row from y on whose bit is `set` (a row beyond the column if none).
template <typename Column>
int next_row(const Column& c, int y, bool set) {
  constexpr int kRows = static_cast<int>(std::tuple_size_v<Column>) * 64;
  while (y < kRows) {
    std::uint64_t w = c[static_cast<std::size_t>(y / 64)];
    // Clear bits are sought as set bits of the inverted word; the shift then drops the rows above
    // y, and an empty remainder moves on to the next word.
    if (!set) w = ~w;
    w >>= y % 64;
    if (w != 0) return y + std::countr_zero(w);
    y = (y / 64 + 1) * 64;
  }
  return kRows;
}
}  // namespace

void DrawnRowSet::wipe(Screen& s, int x) {
  if (x < 0 || x > kLast) return;
  Column& c = rows_[static_cast<std::size_t>(x)];
  // Each run of marked rows, top down.
  for (int y = next_row(c, top_, true); y <= bottom_;) {
    const int end = next_row(c, y, false) - 1;
    s.draw_line({x, y}, {x, end}, 0);
    y = next_row(c, end + 1, true);
  }
  c = {};
}

}  // namespace voltwise
