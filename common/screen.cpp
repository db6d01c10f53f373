/*
 * Draws into one array of four-bit colour indices, with the last character printed in each text
 * cell kept beside it. A drawing call raises generation_ before it writes, because mark_drawn
 * stamps the rows and column groups it touches with the current value; a reader can then find what
 * changed since a generation it remembers. Lines, boxes, radius lines and paths all come down to
 * the line drawing, and the shapes leave last_point_ where the next relative drawing starts. What
 * falls outside the screen is cut away and never written, so coordinates need no check by the
 * caller.
 */
#include "common/screen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/font.h"
#include "common/numbers.h"

namespace voltwise {

namespace {
constexpr float kTwoPi = 6.283185307179586f;
// Coordinates far outside the screen are pulled in to this range before lines are walked, so
// a runaway value costs a bounded number of steps and is still clipped pixel by pixel.
constexpr int kFar = 1 << 14;

// Cuts the line to the part inside the square, as fractions t0 to t1 of its length. From (0, 0) to
// (32768, 0) the right edge gives t = 16384 / 32768 = 0.5, so the end becomes (16384, 0). On false
// the ends are left unchanged.
bool clip_line(double& x0, double& y0, double& x1, double& y1) {
  // Liang-Barsky against the square of side 2 * kFar.
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 + kFar, kFar - x0, y0 + kFar, kFar - y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: there is no crossing to divide for, and the line is either wholly
    // outside it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      // A negative p means the line enters through this edge, so it can only raise the start; a
      // positive one means it leaves, so it can only lower the end.
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  // The new start is held apart until x1 and y1 are worked out, since they too are measured from
  // the old start.
  const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = nx0;
  y0 = ny0;
  return true;
}
}  // namespace

Screen::Screen() { screen_init(); }

void Screen::screen_init() {
  pixels_.fill(0);
  text_cells_.fill(0);
  foreground_ = 15;
  background_ = 1;
  last_point_ = {kScreenWidth / 2, kScreenHeight / 2};
  row_ = 1;
  column_ = 1;
  ++generation_;
  // Every group gets the new generation, after the increment, so a display that took any earlier
  // picture looks at the whole screen again.
  drawn_.fill(generation_);
}

void Screen::set_colour(Colour foreground) { foreground_ = foreground & 15; }

void Screen::set_colour(Colour foreground, Colour background) {
  foreground_ = foreground & 15;
  background_ = background & 15;
  // Counts as a change although no pixel is written; drawn_ is not touched, so only generation()
  // shows it.
  ++generation_;
}

// Unlike screen_init, this keeps the colours and the last point.
void Screen::clear_screen() {
  pixels_.fill(0);
  text_cells_.fill(0);
  row_ = 1;
  column_ = 1;
  ++generation_;
  drawn_.fill(generation_);
}

// The checked way to write one pixel. The caller raises generation_ first, or the mark would carry
// the number of the drawing before.
void Screen::set(int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) {
    ++clipped_;
    return;
  }
  mark_drawn(y, x);
  pixels_[static_cast<std::size_t>(y * kScreenWidth + x)] = c & 15;
}

std::uint8_t Screen::text_cell(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return text_cells_[static_cast<std::size_t>((row - 1) * kTextColumns + column - 1)];
}

void Screen::locate(int row, int column) {
  row_ = std::clamp(row, 1, kTextRows);
  column_ = std::clamp(column, 1, kTextColumns);
}

void Screen::print_char(std::uint8_t ch) {
  // The wrap waits for the next character: after one in column 80, column_ rests at 81. A line of
  // exactly 80 characters ended with Break::Yes thus moves down one row, not two. On the bottom
  // row nothing scrolls; printing goes on from column 1 of the same row.
  if (column_ > kTextColumns) {
    column_ = 1;
    if (row_ < kTextRows) ++row_;
  }
  const int x0 = kCellWidth * (column_ - 1);
  const int y0 = kCellHeight * (row_ - 1);
  text_cells_[static_cast<std::size_t>((row_ - 1) * kTextColumns + column_ - 1)] = ch;
  const auto& glyph = kPcFont[ch];
  // A glyph row is eight pixels: made as one word, each set bit (leftmost first) a byte of the
  // foreground colour.
  static_assert(kCellWidth == 8);
  // Bit 0x80, the leftmost pixel, fills the lowest byte of the word. A glyph row of 0xC0 gives
  // 0xFFFF, which masked with foreground 15 is 0x0F0F: two pixels of 15, then six of 0.
  static constexpr auto kSpread = [] {
    std::array<std::uint64_t, 256> spread{};
    for (unsigned bits = 0; bits < 256; ++bits)
      for (int c = 0; c < 8; ++c)
        if (bits & (0x80u >> c)) spread[bits] |= std::uint64_t{0xFF} << (8 * c);
    return spread;
  }();
  // The lowest byte must be first in memory to land on the leftmost pixel; the other byte order
  // would mirror each glyph.
  static_assert(std::endian::native == std::endian::little);
  const std::uint64_t colour = foreground_ * std::uint64_t{0x0101010101010101};
  for (int r = 0; r < kCellHeight; ++r) {
    // One mark covers the row of the cell: cells start at multiples of 8 and groups are 64 columns
    // wide, so a cell never straddles two groups.
    mark_drawn(y0 + r, x0);
    const std::uint64_t row = kSpread[static_cast<std::uint8_t>(glyph[r])] & colour;
    std::memcpy(&pixels_[static_cast<std::size_t>((y0 + r) * kScreenWidth + x0)], &row, sizeof row);
  }
  ++column_;
}

void Screen::print_text(std::string_view text, Break brk) {
  ++generation_;
  for (char ch : text) print_char(static_cast<std::uint8_t>(ch));
  if (brk == Break::Yes) {
    column_ = 1;
    if (row_ < kTextRows) ++row_;
  }
}

void Screen::print_number(float value, Break brk) { print_text(number_text(value) + " ", brk); }

namespace {
// Bresenham's walk from (x0, y0) to (x1, y1), both ends included.
template <typename Plot>
void walk_line(int x0, int y0, int x1, int y1, Plot plot) {
  // dy is kept negative so that one error term serves both axes and every direction. From (0, 0)
  // to (4, 2), err starts at 4 - 2 = 2 and the walk plots (0,0), (1,1), (2,1), (3,2), (4,2).
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x0, y0);
    // Tested after plotting, so a line whose ends coincide still gives one pixel.
    if (x0 == x1 && y0 == y1) break;
    // Both tests below use this one value, taken before err changes; when both hold, the step is
    // diagonal.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}
}  // namespace

void Screen::draw_any_line(Point from, Point to, std::optional<Colour> colour) {
  const Colour c = colour.value_or(foreground_);
  // The end as asked for, not as clipped, so a following relative line starts from the right place
  // even when nothing of this one shows.
  last_point_ = to;
  ++generation_;
  int x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
  const auto on_screen = [](int x, int y) {
    // A negative coordinate turns into a huge unsigned one, so a single comparison checks both
    // limits.
    return static_cast<unsigned>(x) < unsigned{kScreenWidth} &&
           static_cast<unsigned>(y) < unsigned{kScreenHeight};
  };
  // A line with both ends on the screen (a trace's every step) needs neither clipping nor the
  // test for ends far off it.
  const bool whole = on_screen(x0, y0) && on_screen(x1, y1);
  // Only ends beyond kFar are moved. A line that is merely off the screen keeps its exact ends,
  // since rounding a cut end could shift its pixels slightly.
  if (!whole && (std::abs(from.x) > kFar || std::abs(from.y) > kFar || std::abs(to.x) > kFar ||
                 std::abs(to.y) > kFar)) {
    double fx0 = from.x, fy0 = from.y, fx1 = to.x, fy1 = to.y;
    if (!clip_line(fx0, fy0, fx1, fy1)) return;
    x0 = static_cast<int>(std::lround(fx0));
    y0 = static_cast<int>(std::lround(fy0));
    x1 = static_cast<int>(std::lround(fx1));
    y1 = static_cast<int>(std::lround(fy1));
  }
  if (whole || (on_screen(x0, y0) && on_screen(x1, y1))) {
    // The whole line is on the screen: the same pixels without a check for each.
    Colour* p = pixels_.data();
    const Colour k = c & 15;
    if (x0 == x1) {
      draw_column(x0, std::min(y0, y1), std::max(y0, y1), k);
      return;
    }
    if (y0 == y1) {
      mark_drawn(y0, std::min(x0, x1), std::max(x0, x1));
      std::fill(p + y0 * kScreenWidth + std::min(x0, x1),
                p + y0 * kScreenWidth + std::max(x0, x1) + 1, k);
      return;
    }
    walk_line(x0, y0, x1, y1, [&](int x, int y) {
      mark_drawn(y, x);
      p[static_cast<std::size_t>(y * kScreenWidth + x)] = k;
    });
    return;
  }
  // set() drops and counts the pixels outside. After the clipping a walk has at most 32769 points.
  walk_line(x0, y0, x1, y1, [&](int x, int y) { set(x, y, c); });
}

void Screen::draw_box(Point a, Point b, std::optional<Colour> colour) {
  draw_line({a.x, a.y}, {b.x, a.y}, colour);
  draw_line({b.x, a.y}, {b.x, b.y}, colour);
  draw_line({b.x, b.y}, {a.x, b.y}, colour);
  draw_line({a.x, b.y}, {a.x, a.y}, colour);
  // The last side ends at a, so the last point has to be put on b afterwards.
  last_point_ = b;
}

void Screen::fill_box(Point a, Point b, std::optional<Colour> colour) {
  const Colour c = colour.value_or(foreground_) & 15;
  const int x0 = std::max(std::min(a.x, b.x), 0),
            x1 = std::min(std::max(a.x, b.x), kScreenWidth - 1);
  const int y0 = std::max(std::min(a.y, b.y), 0),
            y1 = std::min(std::max(a.y, b.y), kScreenHeight - 1);
  ++generation_;
  last_point_ = b;
  // A box wholly outside gives an empty range: columns 700 to 800 become 700 to 639. The last
  // point and the generation have moved all the same.
  if (x0 > x1 || y0 > y1) return;
  for (int y = y0; y <= y1; ++y) {
    mark_drawn(y, x0, x1);
    for (int x = x0; x <= x1; ++x) pixels_[static_cast<std::size_t>(y * kScreenWidth + x)] = c;
  }
  // The characters of the cells the box covers whole are gone: a line drawn there later that
  // happens to light a glyph's pixels does not bring one back.
  for (int row = (y0 + kCellHeight - 1) / kCellHeight; (row + 1) * kCellHeight - 1 <= y1; ++row)
    for (int col = (x0 + kCellWidth - 1) / kCellWidth; (col + 1) * kCellWidth - 1 <= x1; ++col)
      text_cells_[static_cast<std::size_t>(row * kTextColumns + col)] = 0;
}

void Screen::flood_fill(Point seed, Colour paint, std::optional<Colour> border_opt) {
  const Colour border = border_opt.value_or(paint) & 15;
  paint &= 15;
  last_point_ = seed;
  ++generation_;
  if (seed.x < 0 || seed.y < 0 || seed.x >= kScreenWidth || seed.y >= kScreenHeight) return;
  // With no border given the border is the paint itself, so a seed already in that colour paints
  // nothing.
  if (pixel(seed.x, seed.y) == border) return;
  // Needed for ending, not only for speed: when paint differs from border, a painted pixel still
  // looks open by its colour, and the fill would go over it for ever.
  std::vector<bool> seen(static_cast<std::size_t>(kScreenWidth * kScreenHeight), false);
  auto open = [&](int x, int y) {
    const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
    return !seen[i] && pixels_[i] != border;
  };
  // Scan-line fill: each stacked seed spans left and right, then seeds the rows above and below.
  std::vector<Point> stack{seed};
  while (!stack.empty()) {
    const Point p = stack.back();
    stack.pop_back();
    // A pixel can be stacked by more than one span and be painted before its turn comes.
    if (!open(p.x, p.y)) continue;
    int left = p.x, right = p.x;
    while (left > 0 && open(left - 1, p.y)) --left;
    while (right < kScreenWidth - 1 && open(right + 1, p.y)) ++right;
    mark_drawn(p.y, left, right);
    for (int x = left; x <= right; ++x) {
      const auto i = static_cast<std::size_t>(p.y * kScreenWidth + x);
      seen[i] = true;
      pixels_[i] = paint;
    }
    for (int dy : {-1, 1}) {
      const int y = p.y + dy;
      if (y < 0 || y >= kScreenHeight) continue;
      bool in_run = false;
      for (int x = left; x <= right; ++x) {
        const bool o = open(x, y);
        // One seed for each unbroken run is enough, as the seed spreads sideways when it is taken.
        // Open, open, blocked, open gives two seeds: the first and the fourth.
        if (o && !in_run) stack.push_back({x, y});
        in_run = o;
      }
    }
  }
  // As for a box: the cells the fill painted whole hold no character any more.
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextColumns; ++col) {
      // Judged by what this fill reached, not by colour: a cell that merely has the paint colour
      // already keeps its character.
      bool whole = true;
      for (int y = row * kCellHeight; whole && y < (row + 1) * kCellHeight; ++y)
        for (int x = col * kCellWidth; whole && x < (col + 1) * kCellWidth; ++x)
          whole = seen[static_cast<std::size_t>(y * kScreenWidth + x)];
      if (whole) text_cells_[static_cast<std::size_t>(row * kTextColumns + col)] = 0;
    }
}

void Screen::draw_circle(Point centre, float radius, std::optional<Colour> colour,
                         std::optional<float> start, std::optional<float> end, float aspect) {
  const Colour c = colour.value_or(foreground_);
  ++generation_;
  last_point_ = centre;
  // Written as a negation so that a NaN aspect is turned away too.
  if (!(aspect > 0) || !std::isfinite(aspect) || !std::isfinite(radius)) return;
  radius = std::fabs(radius);
  float rxf = radius, ryf = radius * aspect;
  // The larger radius is the one given. Radius 100 with aspect 0.7292 gives 100 by 73 after
  // rounding; with aspect 2 it gives 50 by 100.
  if (aspect > 1) {
    ryf = radius;
    rxf = radius / aspect;
  }
  const long rx = std::min<long>(std::lround(rxf), kFar),
             ry = std::min<long>(std::lround(ryf), kFar);

  const bool arc = start.has_value() || end.has_value();
  float a0 = start.value_or(0.0f), a1 = end.value_or(kTwoPi);
  // The signs are read before fabs removes them. A negative zero does not count as negative, so a
  // start radius due east is asked for with minus a full turn, which folds to 0 below.
  const bool radius_start = a0 < 0, radius_end = a1 < 0;
  a0 = std::fmod(std::fabs(a0), kTwoPi);
  a1 = std::fabs(a1);
  // An end of exactly one full turn stays as it is; folded to 0, the default end would leave an
  // arc from 1 radian nothing but the wrapped piece up to east.
  if (a1 > kTwoPi) a1 = std::fmod(a1, kTwoPi);

  auto in_arc = [&](long dx, long dy) {
    if (!arc) return true;
    // Angle of the point on the unit circle the ellipse is scaled from; screen y grows downward.
    float t = std::atan2(static_cast<float>(-dy) / static_cast<float>(std::max<long>(ry, 1)),
                         static_cast<float>(dx) / static_cast<float>(std::max<long>(rx, 1)));
    if (t < 0) t += kTwoPi;
    // An arc whose start exceeds its end runs through east: from 5.5 to 1, angles 6 and 0.5 are in
    // and 3 is out. The small margin keeps pixels at the very ends from being lost to rounding.
    if (a0 <= a1) return t >= a0 - 1e-4f && t <= a1 + 1e-4f;
    return t >= a0 - 1e-4f || t <= a1 + 1e-4f;
  };
  auto plot1 = [&](long dx, long dy) {
    if (in_arc(dx, dy)) set(static_cast<int>(centre.x + dx), static_cast<int>(centre.y + dy), c);
  };
  auto plot4 = [&](long dx, long dy) {
    plot1(dx, dy);
    // A point on an axis is its own mirror image, so it is not plotted again.
    if (dx != 0) plot1(-dx, dy);
    if (dy != 0) plot1(dx, -dy);
    if (dx != 0 && dy != 0) plot1(-dx, -dy);
  };

  // Midpoint ellipse, first quadrant mirrored into the other three.
  if (rx == 0 || ry == 0) {
    // A flat ellipse is a straight stroke: with ry 0 this loop draws 2 * rx + 1 pixels and the
    // next one only the centre again.
    for (long dx = 0; dx <= rx; ++dx) plot4(dx, 0);
    for (long dy = 0; dy <= ry; ++dy) plot4(0, dy);
  } else {
    const double a2 = static_cast<double>(rx) * rx, b2 = static_cast<double>(ry) * ry;
    long x = 0, y = ry;
    double d1 = b2 - a2 * ry + 0.25 * a2;
    // The flatter part of the curve: x moves at every step and the sign of d1 tells whether y
    // drops as well. For radii 4 and 3, d1 starts at 9 - 48 + 4 = -35, and the points are (0,3),
    // (1,3), (2,3), (3,2).
    while (b2 * x < a2 * y) {
      plot4(x, y);
      if (d1 < 0) {
        d1 += b2 * (2 * x + 3);
      } else {
        d1 += b2 * (2 * x + 3) + a2 * (-2 * y + 2);
        --y;
      }
      ++x;
    }
    // The steeper part starts with a fresh error term, taken at the midpoint of the next step
    // down. Now y moves every time and d2 decides on x; the example goes on with (4,1) and (4,0).
    double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
    while (y >= 0) {
      plot4(x, y);
      if (d2 > 0) {
        d2 += a2 * (-2 * y + 3);
      } else {
        d2 += b2 * (2 * x + 2) + a2 * (-2 * y + 3);
        ++x;
      }
      --y;
    }
  }
  auto radius_line = [&](float angle) {
    const Point p{centre.x + static_cast<int>(std::lround(rxf * std::cos(angle))),
                  centre.y - static_cast<int>(std::lround(ryf * std::sin(angle)))};
    draw_line(centre, p, c);
  };
  if (radius_start) radius_line(a0);
  if (radius_end) radius_line(a1);
  // A radius line leaves the last point on the rim, so it is set back to the centre.
  last_point_ = centre;
}

void Screen::plot_point(Point p, std::optional<Colour> colour) {
  ++generation_;
  set(p.x, p.y, colour.value_or(foreground_));
  last_point_ = p;
}

void Screen::draw_path(std::string_view commands) {
  std::size_t i = 0;
  // Prefixes wait here for the next move and are cleared once it is made. From (100, 100),
  // "BR10ND5" goes to (110, 100) unseen, draws down to (110, 105) and comes back to (110, 100).
  bool blank = false, back = false;
  while (i < commands.size()) {
    const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(commands[i++])));
    if (ch == 'B') {
      blank = true;
      continue;
    }
    if (ch == 'N') {
      back = true;
      continue;
    }
    int dx = 0, dy = 0;
    switch (ch) {
      case 'U': dy = -1; break;
      case 'D': dy = 1; break;
      case 'L': dx = -1; break;
      case 'R': dx = 1; break;
      case 'E':
        dx = 1;
        dy = -1;
        break;
      case 'F':
        dx = 1;
        dy = 1;
        break;
      case 'G':
        dx = -1;
        dy = 1;
        break;
      case 'H':
        dx = -1;
        dy = -1;
        break;
      // This continues the outer loop, so a skipped character leaves a pending B or N in force.
      default: continue;  // blanks, semicolons and anything else
    }
    long n = 0;
    bool digits = false;
    while (i < commands.size() && std::isdigit(static_cast<unsigned char>(commands[i]))) {
      // Capped at every digit, so a long row of digits cannot overflow.
      n = std::min<long>(n * 10 + (commands[i++] - '0'), kFar);
      digits = true;
    }
    // A missing count means 1, but a written 0 stays 0 and draws just the current point.
    if (!digits) n = 1;
    const Point from = last_point_;
    const Point to{from.x + dx * static_cast<int>(n), from.y + dy * static_cast<int>(n)};
    if (!blank) draw_line(from, to);
    last_point_ = back ? from : to;
    blank = back = false;
  }
  ++generation_;
}

Image Screen::capture_rect(Point a, Point b) const {
  const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  Image img;
  // Both corners are included, so columns 0 to 9 give a width of 10. A larger area is cut off at
  // the right and bottom, which bounds the memory taken; places off the screen read as 0.
  img.width = std::min(x1 - x0 + 1, kScreenWidth * 2);
  img.height = std::min(y1 - y0 + 1, kScreenHeight * 2);
  img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.pixels[static_cast<std::size_t>(y * img.width + x)] = pixel(x0 + x, y0 + y);
  return img;
}

void Screen::put_image(Point top_left, const Image& image, PutAction action) {
  ++generation_;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int sx = top_left.x + x, sy = top_left.y + y;
      if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) {
        ++clipped_;
        continue;
      }
      mark_drawn(sy, sx);
      Colour& dst = pixels_[static_cast<std::size_t>(sy * kScreenWidth + sx)];
      // With the source held to four bits, all three actions leave an index from 0 to 15.
      // Complement ignores what was there; Xor done twice restores it: 5 with 3 gives 6, and 6
      // with 3 gives 5.
      const Colour src = image.at(x, y) & 15;
      switch (action) {
        case PutAction::Or: dst = dst | src; break;
        case PutAction::Complement: dst = static_cast<Colour>(15 - src); break;
        case PutAction::Xor: dst = dst ^ src; break;
      }
    }
  }
}

}  // namespace voltwise
