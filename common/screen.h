// The 640 x 350 screen of colour indices with its 80 x 25 text grid, and the drawing services.
// The drawing state of the BASIC-era services (colours, last point, text cursor) lives here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/types.h"

namespace voltwise {

// The screen tells where it was drawn by groups of this many columns (Screen::drawn()).
inline constexpr int kDrawnGroupWidth = 64;
inline constexpr int kDrawnGroups = kScreenWidth / kDrawnGroupWidth;

class Screen {
 public:
  Screen();

  // Mode on: every pixel colour 0, cursor at row 1, column 1, white on blue.
  void screen_init();
  void set_colour(Colour foreground);
  void set_colour(Colour foreground, Colour background);
  void clear_screen();

  // Text cursor, row 1-25 and column 1-80.
  void locate(int row, int column);
  // Prints at the cursor; each cell takes the foreground for the glyph and colour 0 elsewhere.
  void print_text(std::string_view text, Break brk = Break::No);
  // The number form followed by one blank.
  void print_number(float value, Break brk = Break::No);

  void draw_line(Point from, Point to, std::optional<Colour> colour = std::nullopt) {
    // A run along one row of the screen, the commonest step of a trace, is drawn here at once.
    if (from.y == to.y && static_cast<unsigned>(from.y) < unsigned{kScreenHeight} &&
        static_cast<unsigned>(from.x) < unsigned{kScreenWidth} &&
        static_cast<unsigned>(to.x) < unsigned{kScreenWidth}) {
      const Colour k = colour.value_or(foreground_) & 15;
      last_point_ = to;
      ++generation_;
      Colour* row = pixels_.data() + static_cast<std::ptrdiff_t>(from.y) * kScreenWidth;
      // Its ends stored at once: most steps are a pixel or two, too short for a fill.
      const int a = std::min(from.x, to.x), e = std::max(from.x, to.x);
      mark_drawn(from.y, a, e);
      row[a] = row[e] = k;
      if (e - a > 1) std::fill(row + a + 1, row + e, k);
      return;
    }
    // So is one down a column (a wipe ahead of a trace, at every step).
    if (from.x == to.x && static_cast<unsigned>(from.x) < unsigned{kScreenWidth} &&
        static_cast<unsigned>(from.y) < unsigned{kScreenHeight} &&
        static_cast<unsigned>(to.y) < unsigned{kScreenHeight}) {
      last_point_ = to;
      ++generation_;
      draw_column(from.x, std::min(from.y, to.y), std::max(from.y, to.y),
                  colour.value_or(foreground_) & 15);
      return;
    }
    draw_any_line(from, to, colour);
  }
  // From the last point.
  void draw_line_to(Point to, std::optional<Colour> colour = std::nullopt) {
    draw_line(last_point_, to, colour);
  }
  void draw_box(Point a, Point b, std::optional<Colour> colour = std::nullopt);
  void fill_box(Point a, Point b, std::optional<Colour> colour = std::nullopt);
  // Paints every pixel reachable from seed (4-connected) without crossing the border colour.
  void flood_fill(Point seed, Colour paint, std::optional<Colour> border = std::nullopt);
  // Angles in radians, anticlockwise from east; aspect below 1 scales the vertical radius,
  // above 1 the radius is the vertical one. A negative angle also draws its radius line.
  void draw_circle(Point centre, float radius, std::optional<Colour> colour = std::nullopt,
                   std::optional<float> start = std::nullopt,
                   std::optional<float> end = std::nullopt, float aspect = kDefaultAspect);
  void plot_point(Point p, std::optional<Colour> colour = std::nullopt);
  // From the last point: U D L R, E F G H (up-right, down-right, down-left, up-left), each with
  // a pixel count (default 1); B moves without drawing, N returns afterwards. Either case.
  void draw_path(std::string_view commands);
  Image capture_rect(Point a, Point b) const;
  void put_image(Point top_left, const Image& image, PutAction action);

  static constexpr float kDefaultAspect = 0.7292f;

  // Reading the state.
  Colour pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return pixels_[static_cast<std::size_t>(y * kScreenWidth + x)];
  }
  Colour foreground() const { return foreground_; }
  Colour background() const { return background_; }
  Point last_point() const { return last_point_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  const std::array<Colour, kScreenWidth * kScreenHeight>& pixels() const { return pixels_; }
  // The character last printed in a text cell (row 1-25, column 1-80), 0 where none was printed
  // since the screen was cleared. Graphics drawn over a cell leave this as it is; whether the
  // character still shows is for the reader to judge from the pixels
  // (common/display/screen_text.h).
  std::uint8_t text_cell(int row, int column) const;
  // Counts every change to the picture, so callers can tell whether anything was drawn.
  std::uint64_t generation() const { return generation_; }
  // Where it was drawn: for each row, top first, and each group of kDrawnGroupWidth columns in
  // it, the generation of the last drawing that wrote a pixel there (or might have). A display
  // that took the picture at generation G need look only where this is above G.
  const std::array<std::uint64_t, kScreenHeight * kDrawnGroups>& drawn() const { return drawn_; }
  // Puts back a copy taken earlier (the page under a help page): its pixels, text cells and
  // drawing state, as a change of the picture.
  void restore(const Screen& saved) {
    const std::uint64_t generation = generation_;
    *this = saved;
    generation_ = std::max(generation, saved.generation_) + 1;
    drawn_.fill(generation_);
  }
  // Counts pixels written or attempted outside the screen (clipped away).
  std::uint64_t clipped() const { return clipped_; }

 private:
  void set(int x, int y, Colour c);
  // Records a drawing of the current generation in row y, columns x0 to x1 (on the screen).
  void mark_drawn(int y, int x0, int x1) {
    std::uint64_t* row = drawn_.data() + static_cast<std::ptrdiff_t>(y) * kDrawnGroups;
    const unsigned last = static_cast<unsigned>(x1) / kDrawnGroupWidth;
    for (unsigned g = static_cast<unsigned>(x0) / kDrawnGroupWidth; g <= last; ++g)
      row[g] = generation_;
  }
  void mark_drawn(int y, int x) {
    drawn_[static_cast<std::size_t>(y) * kDrawnGroups +
           static_cast<unsigned>(x) / kDrawnGroupWidth] = generation_;
  }
  // Column x from row top down to bottom, on the screen, in colour k.
  void draw_column(int x, int top, int bottom, Colour k) {
    // Taken downwards and upwards in turn: a column taller than the cache holds at this stride
    // then finds most of its rows still cached from the column before.
    Colour* column = pixels_.data() + x;
    if ((column_turn_ = !column_turn_)) {
      for (int y = top; y <= bottom; ++y) {
        mark_drawn(y, x);
        column[static_cast<std::ptrdiff_t>(y) * kScreenWidth] = k;
      }
    } else {
      for (int y = bottom; y >= top; --y) {
        mark_drawn(y, x);
        column[static_cast<std::ptrdiff_t>(y) * kScreenWidth] = k;
      }
    }
  }
  void draw_any_line(Point from, Point to, std::optional<Colour> colour);
  void print_char(std::uint8_t ch);

  std::array<Colour, kScreenWidth * kScreenHeight> pixels_{};
  std::array<std::uint8_t, kTextRows * kTextColumns> text_cells_{};
  std::array<std::uint64_t, kScreenHeight * kDrawnGroups> drawn_{};
  Colour foreground_ = 15;
  Colour background_ = 1;
  Point last_point_{};
  int row_ = 1;
  int column_ = 1;
  std::uint64_t generation_ = 0;
  std::uint64_t clipped_ = 0;
  bool column_turn_ = false;  // which way the next vertical line is taken
};

}  // namespace voltwise
