// The drawing services on small fixtures: the pixels that matter, edges and clipping included.
#include "common/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/font.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::count_colour;

TEST(DrawLine, CoversBothEndsAndSetsTheLastPoint) {
  Screen s;
  s.draw_line({10, 10}, {20, 15}, 14);
  EXPECT_EQ(s.pixel(10, 10), 14);
  EXPECT_EQ(s.pixel(20, 15), 14);
  EXPECT_EQ(count_colour(s, 0, 0, 639, 349, 14), 11);  // one pixel a column
  EXPECT_EQ(s.last_point(), (Point{20, 15}));
  s.draw_line_to({20, 30});  // from the last point, in the current colour
  EXPECT_EQ(s.pixel(20, 30), 15);
  EXPECT_EQ(count_colour(s, 20, 16, 20, 30, 15), 15);
}

TEST(DrawLine, ClipsAtTheEdgesWithoutWrapping) {
  Screen s;
  s.draw_line({-50, 5}, {700, 5}, 4);
  EXPECT_EQ(count_colour(s, 0, 5, 639, 5, 4), 640);
  EXPECT_EQ(count_colour(s, 0, 4, 639, 4, 4), 0);
  EXPECT_EQ(count_colour(s, 0, 6, 639, 6, 4), 0);
  s.draw_line({-2000000000, -2000000000}, {2000000000, 2000000000}, 2);  // bounded work
  EXPECT_EQ(s.pixel(100, 100), 2);
  EXPECT_GT(s.clipped(), 0u);
}

TEST(Boxes, OutlineAndFill) {
  Screen s;
  s.draw_box({2, 2}, {8, 6}, 15);
  EXPECT_EQ(count_colour(s, 2, 2, 8, 6, 15), 2 * 7 + 2 * 3);
  EXPECT_EQ(s.pixel(5, 4), 0);
  s.fill_box({700, 400}, {630, 340}, 9);  // corners in any order, clipped
  EXPECT_EQ(count_colour(s, 630, 340, 639, 349, 9), 100);
}

TEST(FloodFill, StopsAtTheBorderAndFillsThroughOtherColours) {
  Screen s;
  s.draw_box({10, 10}, {30, 20}, 15);
  s.draw_line({15, 11}, {15, 19}, 4);  // another colour inside: filled over
  s.flood_fill({12, 12}, 7, 15);
  EXPECT_EQ(count_colour(s, 11, 11, 29, 19, 7), 19 * 9);
  EXPECT_EQ(s.pixel(9, 15), 0);    // outside untouched
  EXPECT_EQ(s.pixel(10, 15), 15);  // border kept
  // Seed on the border colour, or off the screen: nothing happens.
  s.flood_fill({10, 10}, 2, 15);
  s.flood_fill({-1, 400}, 2, 15);
  EXPECT_EQ(count_colour(s, 0, 0, 639, 349, 2), 0);
  // Default border is the paint colour: the whole open screen fills.
  Screen t;
  t.flood_fill({0, 0}, 3);
  EXPECT_EQ(count_colour(t, 0, 0, 639, 349, 3), 640 * 350);
}

TEST(DrawCircle, RadiiFollowTheAspect) {
  Screen s;
  s.draw_circle({100, 100}, 10, 15);  // default aspect 0.7292: vertical radius 7
  EXPECT_EQ(s.pixel(110, 100), 15);
  EXPECT_EQ(s.pixel(90, 100), 15);
  EXPECT_EQ(s.pixel(100, 93), 15);
  EXPECT_EQ(s.pixel(100, 107), 15);
  EXPECT_EQ(s.pixel(100, 100), 0);
  EXPECT_EQ(s.last_point(), (Point{100, 100}));
  Screen t;
  t.draw_circle({100, 100}, 10, 15, std::nullopt, std::nullopt, 2.0f);  // over 1: radius vertical
  EXPECT_EQ(t.pixel(100, 90), 15);
  EXPECT_EQ(t.pixel(105, 100), 15);
}

TEST(DrawCircle, ArcsRunAnticlockwiseFromEast) {
  const float deg = 0.01745329251993889f;
  Screen s;
  // 225 to 135 degrees anticlockwise: a 270-degree loop whose gap (135 to 225) faces left.
  s.draw_circle({50, 50}, 7, 15, 225 * deg, 135 * deg, 0.72f);
  EXPECT_EQ(s.pixel(57, 50), 15);  // east is drawn
  EXPECT_EQ(s.pixel(43, 50), 0);   // west lies in the gap
  EXPECT_EQ(s.pixel(50, 45), 15);  // north (up on screen) is drawn
  Screen t;
  t.draw_circle({50, 50}, 7, 15, 0, 90 * deg, 1.0f);  // first quadrant: up and right
  EXPECT_EQ(t.pixel(57, 50), 15);
  EXPECT_EQ(t.pixel(50, 43), 15);
  EXPECT_EQ(t.pixel(50, 57), 0);
  EXPECT_EQ(t.pixel(43, 50), 0);
  // Drawing the same arc in colour 0 erases exactly what was drawn.
  t.draw_circle({50, 50}, 7, 0, 0, 90 * deg, 1.0f);
  EXPECT_EQ(count_colour(t, 0, 0, 639, 349, 15), 0);
}

TEST(CaptureAndPut, EachActionAndASecondComplementRestores) {
  Screen s;
  s.fill_box({0, 0}, {3, 1}, 11);
  s.plot_point({1, 1}, 4);
  const Image img = s.capture_rect({3, 1}, {0, 0});
  ASSERT_EQ(img.width, 4);
  ASSERT_EQ(img.height, 2);
  EXPECT_EQ(img.at(1, 1), 4);

  s.fill_box({100, 100}, {103, 101}, 2);
  s.put_image({100, 100}, img, PutAction::Or);
  EXPECT_EQ(s.pixel(100, 100), 2 | 11);
  EXPECT_EQ(s.pixel(101, 101), 2 | 4);
  s.put_image({100, 100}, img, PutAction::Xor);
  EXPECT_EQ(s.pixel(100, 100), (2 | 11) ^ 11);
  s.put_image({0, 0}, img, PutAction::Complement);
  EXPECT_EQ(s.pixel(0, 0), 15 - 11);
  EXPECT_EQ(s.pixel(1, 1), 15 - 4);
  s.put_image({0, 0}, s.capture_rect({0, 0}, {3, 1}), PutAction::Complement);
  EXPECT_EQ(s.pixel(0, 0), 11);
  EXPECT_EQ(s.pixel(1, 1), 4);
  // Partly off the screen: clipped, and capture outside reads colour 0.
  s.put_image({638, 348}, img, PutAction::Complement);
  EXPECT_EQ(s.pixel(639, 349), 15 - 4);
  const Image edge = s.capture_rect({638, 348}, {641, 351});
  EXPECT_EQ(edge.at(3, 3), 0);
}

TEST(DrawPath, LettersMoveFromTheLastPoint) {
  Screen s;
  s.set_colour(14);
  s.plot_point({100, 100}, 14);
  s.draw_path("R10 D5 l10 u5 E3 F3 G3 H3");
  EXPECT_EQ(s.pixel(110, 100), 14);
  EXPECT_EQ(s.pixel(110, 105), 14);
  EXPECT_EQ(s.pixel(100, 105), 14);
  EXPECT_EQ(s.pixel(103, 97), 14);   // E: up-right
  EXPECT_EQ(s.pixel(106, 100), 14);  // F: down-right
  EXPECT_EQ(s.pixel(103, 103), 14);  // G: down-left
  EXPECT_EQ(s.last_point(), (Point{100, 100}));
  s.draw_path("BR20 R2");  // B moves without drawing
  EXPECT_EQ(s.pixel(115, 100), 0);
  EXPECT_EQ(s.pixel(122, 100), 14);
}

TEST(Text, CellsAreOpaqueAndTakeTheForeground) {
  Screen s;
  s.fill_box({0, 0}, {639, 27}, 4);  // a red band under rows 1 and 2
  s.set_colour(14);
  s.locate(2, 3);
  s.print_text("A ", Break::No);
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_column(), 5);
  // Both cells are fully repainted: glyph in yellow, the rest colour 0; the blank erases.
  const auto& glyph = kPcFont['A'];
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(s.pixel(16 + x, 14 + y), (glyph[y] & (0x80 >> x)) ? 14 : 0) << x << "," << y;
      EXPECT_EQ(s.pixel(24 + x, 14 + y), 0);
    }
  EXPECT_EQ(s.pixel(32, 14), 4);  // the next cell is untouched
  s.print_number(-2.5f, Break::Yes);
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(Text, WrapsAtColumn80AndNeverLeavesTheScreen) {
  Screen s;
  s.locate(25, 79);
  s.print_text("ABCD", Break::Yes);
  EXPECT_EQ(s.cursor_row(), 25);
  s.locate(30, 90);  // clamped to the grid
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_column(), 80);
}

// Our own small generator, so the pinned checksum below means the same on every machine.
struct Lcg {
  std::uint32_t state = 12345;
  int next(int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  }
};

TEST(Rasterising, ThousandsOfRandomPrimitivesGiveThePinnedPicture) {
  Screen s;
  Lcg r;
  for (int i = 0; i < 4000; ++i) {
    const Point a{r.next(800) - 80, r.next(500) - 75}, b{r.next(800) - 80, r.next(500) - 75};
    const Colour c = static_cast<Colour>(r.next(16));
    switch (r.next(7)) {
      case 0: s.draw_line(a, b, c); break;
      case 1: s.draw_box(a, b, c); break;
      case 2: s.fill_box(a, {a.x + r.next(40), a.y + r.next(40)}, c); break;
      case 3:
        s.draw_circle(a, static_cast<float>(r.next(60)), c, r.next(7) * 1.0f, r.next(7) * 1.0f,
                      0.3f + r.next(20) * 0.1f);
        break;
      case 4: s.flood_fill(a, c, static_cast<Colour>(r.next(16))); break;
      case 5:
        s.put_image(b, s.capture_rect(a, {a.x + r.next(30), a.y + r.next(30)}),
                    static_cast<PutAction>(r.next(3)));
        break;
      case 6:
        s.locate(r.next(25) + 1, r.next(80) + 1);
        s.set_colour(c);
        s.print_text("Vdc \xE6");
        break;
    }
  }
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the picture
  for (Colour p : s.pixels()) h = (h ^ p) * 1099511628211ull;
  EXPECT_EQ(h, 18192271012264675190ull) << "picture checksum changed: " << h;
}

}  // namespace
}  // namespace voltwise
