// Small routines that every program of the suite shares.
#pragma once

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

}  // namespace voltwise
