// The picture a display keeps as shown: what it says changed, checked against a full comparison
// of the pictures, and a display kept up to date from it alone.
#include "common/display/shown_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/display/packed_palette.h"

namespace voltwise {
namespace {

using Picture = std::vector<Colour>;

// Our own small generator, so that the same seed gives the same pictures everywhere.
struct Random {
  std::uint32_t state = 12345;
  int below(int n) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence of numbers is the same
    // everywhere. From 12345 the first new state is 87628868.
    state = state * 1664525u + 1013904223u;
    // The lowest bit of the state flips on every call, so the low eight bits are dropped before
    // the remainder is taken. With the first state, 87628868 >> 8 is 342300, and below(4) gives 0.
    // n must be above 0.
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  }
};

Picture start_picture() {
  Picture p(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  // Neighbouring 8 by 14 blocks differ by one colour, going back to 0 after 15, so a misplaced
  // copy shows. Pixel (16, 28) gets 2 + 2 = 4.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      p[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<Colour>((x / 8 + y / 14) % 16);
  return p;
}

// One frame's change: scattered pixels, a filled block, a pixel at a corner or nothing.
void change(Picture& p, Random& random) {
  // Nothing is clipped here: callers keep x and y on the screen. The new colour may equal the old
  // one, so a set pixel is not always a changed one.
  const auto set = [&](int x, int y, int c) {
    p[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<Colour>(c);
  };
  switch (random.below(4)) {
    case 0:
      // The count is drawn once, from 0 to 39, so this case too can leave the picture alone.
      for (int n = random.below(40); n > 0; --n)
        set(random.below(kScreenWidth), random.below(kScreenHeight), random.below(16));
      break;
    case 1: {
      const int x0 = random.below(kScreenWidth), y0 = random.below(kScreenHeight);
      // The far edges are exclusive. The 1 added keeps the block at least one pixel wide, and the
      // minimum cuts it at the edge of the screen: x0 = 639 always gives x1 = 640.
      const int x1 = std::min(kScreenWidth, x0 + 1 + random.below(200));
      const int y1 = std::min(kScreenHeight, y0 + 1 + random.below(120));
      const int c = random.below(16);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) set(x, y, c);
      break;
    }
    case 2: {
      // The four corners are where a comparison that stops a row or column short would miss a
      // change.
      const bool right = random.below(2) == 1, bottom = random.below(2) == 1;
      set(right ? kScreenWidth - 1 : 0, bottom ? kScreenHeight - 1 : 0, random.below(16));
      break;
    }
    default: break;
  }
}

bool inside_any(std::span<const PixelRect> rects, int x, int y) {
  for (const PixelRect& r : rects)
    if (r.contains(x, y)) return true;
  return false;
}

TEST(ShownPicture, ChangesHoldEveryChangedPixelAndTheCopyFollows) {
  // Random starts again for each detail, so both go through the same frames.
  for (const auto detail : {ShownPicture::Detail::Rects, ShownPicture::Detail::Bounds}) {
    Random random;
    ShownPicture shown;
    Picture picture = start_picture();
    // The first look gives the whole picture.
    auto first = shown.take(picture.data(), 1, detail);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (PixelRect{0, 0, kScreenWidth, kScreenHeight}));
    EXPECT_TRUE(shown.whole());
    // This matches the background given to take() above, so the first frame doesn't count as a new
    // background by accident.
    int background = 1;
    for (int frame = 0; frame < 300; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      const Picture before = picture;
      change(picture, random);
      const bool new_background = random.below(20) == 0;
      // The draw may give the old background again, so the test asks whole() below instead of
      // expecting a full picture from this flag.
      if (new_background) background = random.below(16);
      const bool forgotten = random.below(25) == 0;
      // Forgetting must not disturb the stored pixels: the check after compare() holds for these
      // frames too.
      if (forgotten) shown.forget();
      const auto rects = shown.compare(picture.data(), background, detail);
      // Comparing leaves the copy as it was.
      ASSERT_TRUE(std::equal(before.begin(), before.end(), shown.pixels()));
      // The answer and the rectangles are copied out before keep(), since the returned span may
      // point into storage that shown owns.
      const bool whole = shown.whole();
      std::vector<PixelRect> got(rects.begin(), rects.end());
      shown.keep(picture.data(), background);
      ASSERT_TRUE(std::equal(picture.begin(), picture.end(), shown.pixels()));
      EXPECT_EQ(shown.background(), background);
      if (whole) {
        // One rectangle over the full screen holds every change, so the search pixel by pixel is
        // needed only for the other frames.
        ASSERT_EQ(got, (std::vector<PixelRect>{{0, 0, kScreenWidth, kScreenHeight}}));
        continue;
      }
      // The bounds start inside out, so the first changed pixel sets all four, and x1 stays -1 if
      // nothing changed.
      int x0 = kScreenWidth, y0 = kScreenHeight, x1 = -1, y1 = -1;
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
          const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
          if (before[i] == picture[i]) continue;
          // Rectangles may also cover unchanged pixels; what fails the test is a changed pixel
          // outside all of them.
          ASSERT_TRUE(inside_any(got, x, y)) << "(" << x << "," << y << ") changed, not told";
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      if (x1 < 0) {
        EXPECT_TRUE(got.empty());
      } else if (detail == ShownPicture::Detail::Bounds) {
        // Bounds must be exactly the smallest rectangle. Both ends are inclusive, hence the 1:
        // changes from x 10 to x 14 give a width of 5.
        EXPECT_EQ(got, (std::vector<PixelRect>{{x0, y0, x1 - x0 + 1, y1 - y0 + 1}}));
      }
    }
  }
}

TEST(ShownPicture, ADisplayKeptFromTheReachedPartsIsTheWholePictureScaled) {
  // As the window's presenters and the canvas keep theirs: only what the changed pixels reach is
  // made again, on the palette of the background, and a new size starts again from nothing.
  for (const auto& [w, h] : {std::pair{1001, 751}, {160, 120}, {1280, 960}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Random random;
    ShownPicture shown;
    PictureScaler scaler(w, h);
    Picture picture = start_picture();
    // The filler stands in every pixel not yet made, so the first frame matches only if the first
    // look reaches the whole output.
    std::vector<std::uint32_t> kept(static_cast<std::size_t>(w) * h, 0xDEADBEEF),
        whole(kept.size());
    int background = 1;
    for (int frame = 0; frame < 60; ++frame) {
      change(picture, random);
      // A new background can alter the palette while no pixel of the picture changes, so reached()
      // has to cover that as well.
      if (random.below(10) == 0) background = random.below(16);
      const auto colours = packed_palette(background, kArgbLayout);
      shown.compare(picture.data(), background);
      // The rectangles are in output coordinates: the offset r.y * w + r.x puts each part at its
      // place in kept. They come from the compare() just made, so they are used before keep().
      for (const PixelRect& r : shown.reached(scaler))
        scaler.scale(picture.data(), colours,
                     kept.data() + static_cast<std::ptrdiff_t>(r.y) * w + r.x, w, r);
      shown.keep(picture.data(), background);
      // The reference is scaled from scratch each frame, so an error left in kept by an earlier
      // frame still shows up later.
      scale_picture(picture.data(), colours, whole.data(), w, w, h);
      ASSERT_TRUE(kept == whole) << "frame " << frame;
    }
  }
}

TEST(ShownPicture, UpToDateFollowsTheScreensDrawingAndBackground) {
  Screen screen;
  ShownPicture shown;
  EXPECT_FALSE(shown.up_to_date(screen));
  shown.take(screen);
  EXPECT_TRUE(shown.up_to_date(screen));
  screen.plot_point({3, 4}, 12);
  EXPECT_FALSE(shown.up_to_date(screen));
  const auto rects = shown.take(screen);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(rects[0].contains(3, 4));
  EXPECT_TRUE(shown.up_to_date(screen));
  // The second argument is the background. No pixel is drawn, yet the display is out of date and
  // the next look is a whole one.
  screen.set_colour(15, 4);
  EXPECT_FALSE(shown.up_to_date(screen));
  shown.take(screen);
  EXPECT_TRUE(shown.whole());
  shown.forget();
  EXPECT_FALSE(shown.up_to_date(screen));
}

TEST(ShownPicture, ALookWhereTheScreenWasDrawnFindsWhatAWholeComparisonFinds) {
  // After a keep of the screen, the next look goes only where the screen says it drew since: every
  // way of drawing must say so, or the display misses what it drew. Each case draws twice, the
  // second time over what the first drew, on a picture that is not blank.
  Image block{20, 10, std::vector<Colour>(200, 5)};
  // Two colours in the block make the put actions give a mixed result instead of one flat area.
  for (std::size_t i = 0; i < block.pixels.size(); i += 3) block.pixels[i] = 12;
  struct Case {
    const char* what;
    std::function<void(Screen&, int)> draw;
  };
  const Case cases[] = {
      {"a run along a row",
       [](Screen& s, int n) {
         // The second run starts at x 61 and lies wholly on the first in the same colour: it draws
         // but changes nothing, and the comparison must say so.
         s.draw_line({60 + n, 40}, {200, 40}, 12);
       }},
      {"a column",
       [](Screen& s, int n) {
         s.draw_line({130, 20 + n}, {130, 330}, 14);
       }},
      {"a steep line",
       [](Screen& s, int n) {
         s.draw_line({10, 10}, {80 + n, 340}, 10);
       }},
      {"a line from far off the screen",
       [](Screen& s, int n) {
         s.draw_line({-50000, 200}, {300 + n, 100}, 9);
       }},
      {"a line partly off the screen",
       [](Screen& s, int n) {
         s.draw_line({600, 300}, {700, 360 + n}, 9);
       }},
      {"a box",
       [](Screen& s, int n) {
         s.draw_box({70, 60}, {590 - n, 300}, 13);
       }},
      {"a filled box",
       [](Screen& s, int n) {
         s.fill_box({100 + n, 50}, {420, 260}, n % 16);
       }},
      {"a filled box past the edges",
       [](Screen& s, int n) {
         s.fill_box({-5, 330}, {700, 400}, n);
       }},
      {"a flood fill",
       [](Screen& s, int n) {
         s.draw_box({300, 100}, {500, 200}, 15);
         // The second round fills colour 2 with colour 3 inside the same border, so the changes
         // are the box's inside alone.
         s.flood_fill({400, 150}, static_cast<Colour>(2 + n), 15);
       }},
      {"a circle and an arc with its radii",
       [](Screen& s, int n) {
         s.draw_circle({320, 175}, 100.0f + static_cast<float>(n), 11);
         s.draw_circle({100, 100}, 60, 12, -0.5f, -2.0f);
       }},
      {"points",
       [](Screen& s, int n) {
         s.plot_point({639, 349}, 4);
         s.plot_point({n, 0}, 4);
       }},
      {"a path",
       [](Screen& s, int n) {
         // A line of one point sets the last point, from which the path starts, to (200, 200) in
         // both rounds.
         s.draw_line({200, 200}, {200, 200});
         s.draw_path(n == 0 ? "R40 D30 F10 BL5 NU20 G7" : "L30 E12 H4 U50");
       }},
      {"text and a number",
       [](Screen& s, int n) {
         s.set_colour(static_cast<Colour>(10 + n));
         s.locate(12, 75);
         // Six of the 21 characters fit in columns 75 to 80, so the drawing reaches more than one
         // row of text.
         s.print_text("WRAPS ACROSS THE EDGE");
         s.print_number(-12.5f, Break::Yes);
       }},
      {"an image put each way",
       [&block](Screen& s, int n) {
         // The block hangs over the corner: at n = 0 only 10 of its 20 columns and 5 of its 10
         // rows are on the screen.
         s.put_image({630 - n, 345}, block, PutAction::Xor);
         s.put_image({40 + n, 150}, block, PutAction::Or);
         s.put_image({-8, -4}, block, PutAction::Complement);
       }},
      {"the screen cleared",
       [](Screen& s, int n) {
         // The point in the second round checks that drawing is still noted after a clear.
         if (n == 0)
           s.clear_screen();
         else
           s.plot_point({5, 5}, 3);
       }},
      {"the screen made new",
       [](Screen& s, int n) {
         if (n == 0)
           s.screen_init();
         else
           s.draw_line({0, 349}, {639, 349}, 6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    screen.set_colour(11);
    for (int row = 1; row <= kTextRows; row += 3) {
      screen.locate(row, 1);
      screen.print_text("A PAGE OF TEXT, WITH A FEW BLANKS IN IT, TO DRAW OVER");
    }
    ShownPicture shown;
    // This first look is the whole picture; later ones can be narrowed only once a picture has
    // been kept.
    shown.take(screen);
    for (int n = 0; n < 2; ++n) {
      const Picture before(screen.pixels().begin(), screen.pixels().end());
      c.draw(screen, n);
      const auto rects = shown.compare(screen);
      // A whole look would find the changes without relying on what the screen noted, and the case
      // would prove nothing.
      ASSERT_FALSE(shown.whole());
      // The lists must be equal, not just cover the same pixels, so a look that is too wide or
      // split differently fails too.
      EXPECT_EQ(std::vector<PixelRect>(rects.begin(), rects.end()),
                changed_rects(before.data(), screen.pixels().data()))
          << "drawing " << n;
      shown.keep(screen);
      ASSERT_TRUE(std::equal(screen.pixels().begin(), screen.pixels().end(), shown.pixels()));
    }
  }
}

TEST(ShownPicture, APictureRestoredUnderTheDisplayIsFoundChanged) {
  // The page under a help page comes back as it was: the display, which showed the help page,
  // finds every pixel that comes back, though none of them was drawn since.
  Screen screen;
  screen.fill_box({0, 0}, {639, 349}, 3);
  const Screen saved = screen;
  screen.clear_screen();
  screen.locate(5, 5);
  screen.print_text("HELP");
  ShownPicture shown;
  shown.take(screen);
  screen.restore(saved);
  // The copy is taken before keep() replaces the stored pixels, which start as the help page.
  const Picture shown_before(shown.pixels(), shown.pixels() + screen.pixels().size());
  const auto rects = shown.compare(screen);
  // Every pixel differs here: the saved page is all colour 3, while the help page holds only its
  // text and colour 0.
  EXPECT_EQ(std::vector<PixelRect>(rects.begin(), rects.end()),
            changed_rects(shown_before.data(), screen.pixels().data()));
  shown.keep(screen);
  EXPECT_TRUE(std::equal(screen.pixels().begin(), screen.pixels().end(), shown.pixels()));
}

}  // namespace
}  // namespace voltwise
