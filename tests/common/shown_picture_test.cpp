// The picture a display keeps as shown: what it says changed, checked against a full comparison
// of the pictures, and a display kept up to date from it alone.
#include "common/display/shown_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/display/packed_palette.h"

namespace voltwise {
namespace {

using Picture = std::vector<Colour>;

// Our own small generator, so that the same seed gives the same pictures everywhere.
struct Random {
  std::uint32_t state = 12345;
  int below(int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  }
};

Picture start_picture() {
  Picture p(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      p[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<Colour>((x / 8 + y / 14) % 16);
  return p;
}

// One frame's change: scattered pixels, a filled block, a pixel at a corner or nothing.
void change(Picture& p, Random& random) {
  const auto set = [&](int x, int y, int c) {
    p[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<Colour>(c);
  };
  switch (random.below(4)) {
    case 0:
      for (int n = random.below(40); n > 0; --n)
        set(random.below(kScreenWidth), random.below(kScreenHeight), random.below(16));
      break;
    case 1: {
      const int x0 = random.below(kScreenWidth), y0 = random.below(kScreenHeight);
      const int x1 = std::min(kScreenWidth, x0 + 1 + random.below(200));
      const int y1 = std::min(kScreenHeight, y0 + 1 + random.below(120));
      const int c = random.below(16);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) set(x, y, c);
      break;
    }
    case 2: {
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
  for (const auto detail : {ShownPicture::Detail::Rects, ShownPicture::Detail::Bounds}) {
    Random random;
    ShownPicture shown;
    Picture picture = start_picture();
    // The first look gives the whole picture.
    auto first = shown.take(picture.data(), 1, detail);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (PixelRect{0, 0, kScreenWidth, kScreenHeight}));
    EXPECT_TRUE(shown.whole());
    int background = 1;
    for (int frame = 0; frame < 300; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      const Picture before = picture;
      change(picture, random);
      const bool new_background = random.below(20) == 0;
      if (new_background) background = random.below(16);
      const bool forgotten = random.below(25) == 0;
      if (forgotten) shown.forget();
      const auto rects = shown.compare(picture.data(), background, detail);
      // Comparing leaves the copy as it was.
      ASSERT_TRUE(std::equal(before.begin(), before.end(), shown.pixels()));
      const bool whole = shown.whole();
      std::vector<PixelRect> got(rects.begin(), rects.end());
      shown.keep(picture.data(), background);
      ASSERT_TRUE(std::equal(picture.begin(), picture.end(), shown.pixels()));
      EXPECT_EQ(shown.background(), background);
      if (whole) {
        ASSERT_EQ(got, (std::vector<PixelRect>{{0, 0, kScreenWidth, kScreenHeight}}));
        continue;
      }
      int x0 = kScreenWidth, y0 = kScreenHeight, x1 = -1, y1 = -1;
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
          const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
          if (before[i] == picture[i]) continue;
          ASSERT_TRUE(inside_any(got, x, y)) << "(" << x << "," << y << ") changed, not told";
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      if (x1 < 0) {
        EXPECT_TRUE(got.empty());
      } else if (detail == ShownPicture::Detail::Bounds) {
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
    std::vector<std::uint32_t> kept(static_cast<std::size_t>(w) * h, 0xDEADBEEF),
        whole(kept.size());
    int background = 1;
    for (int frame = 0; frame < 60; ++frame) {
      change(picture, random);
      if (random.below(10) == 0) background = random.below(16);
      const auto colours = packed_palette(background, kArgbLayout);
      shown.compare(picture.data(), background);
      for (const PixelRect& r : shown.reached(scaler))
        scaler.scale(picture.data(), colours,
                     kept.data() + static_cast<std::ptrdiff_t>(r.y) * w + r.x, w, r);
      shown.keep(picture.data(), background);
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
  screen.set_colour(15, 4);
  EXPECT_FALSE(shown.up_to_date(screen));
  shown.take(screen);
  EXPECT_TRUE(shown.whole());
  shown.forget();
  EXPECT_FALSE(shown.up_to_date(screen));
}

}  // namespace
}  // namespace voltwise
