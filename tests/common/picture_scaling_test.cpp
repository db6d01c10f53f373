// The picture's rectangle at any output size and its sharp-bilinear scaling.
#include "common/display/picture_scaling.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace voltwise {
namespace {

// Window and browser sizes, odd ones among them: the smallest window, the picture's own 350
// rows at 4:3, school laptops (1366 x 768, and its browser viewport), common desktops, 4K.
constexpr std::array<std::pair<int, int>, 14> kSizes = {{
    {160, 120},
    {467, 350},
    {640, 480},
    {800, 600},
    {933, 700},
    {1001, 757},
    {1024, 768},
    {1280, 1024},
    {1366, 625},
    {1366, 768},
    {1920, 1080},
    {2560, 1440},
    {3840, 2160},
    {333, 999},
}};

TEST(PictureRect, LargestFourToThreeCentred) {
  for (const auto& [out_w, out_h] : kSizes) {
    const PixelRect r = picture_rect(out_w, out_h);
    SCOPED_TRACE(testing::Message() << out_w << " x " << out_h << ": " << r.w << " x " << r.h);
    EXPECT_LE(std::abs(3 * r.w - 4 * r.h), 3);  // 4:3 within a pixel
    EXPECT_LE(r.x + r.w, out_w);
    EXPECT_LE(r.y + r.h, out_h);
    EXPECT_TRUE(r.w >= out_w - 1 || r.h == out_h);  // nothing larger would fit
    EXPECT_LE(std::abs(2 * r.x + r.w - out_w), 1);
    EXPECT_LE(std::abs(2 * r.y + r.h - out_h), 1);
  }
  EXPECT_EQ(picture_rect(1366, 768), (PixelRect{171, 0, 1024, 768}));
  EXPECT_EQ(picture_rect(1280, 1024), (PixelRect{0, 32, 1280, 960}));
  EXPECT_EQ(picture_rect(0, 100), PixelRect{});
  EXPECT_EQ(picture_rect(1, 1).w, 1);
}

TEST(AxisScale, EverySourcePixelCountsAndWeightsAddUp) {
  for (const auto& [out_w, out_h] : kSizes) {
    const PixelRect r = picture_rect(out_w, out_h);
    for (const auto& [source, output] : {std::pair{kScreenWidth, r.w}, {kScreenHeight, r.h}}) {
      SCOPED_TRACE(testing::Message() << source << " -> " << output);
      const AxisScale axis(source, output);
      ASSERT_EQ(axis.output_px(), output);
      std::vector<int> heaviest(static_cast<std::size_t>(source), 0);
      int last = 0;
      for (int u = 0; u < output; ++u) {
        int sum = 0;
        for (const AxisScale::Tap* t = axis.begin(u); t != axis.end(u); ++t) {
          ASSERT_GE(t->source, last) << "output " << u;
          ASSERT_LT(t->source, source) << "output " << u;
          ASSERT_GT(t->weight, 0) << "output " << u;
          last = t->source;
          sum += t->weight;
          heaviest[static_cast<std::size_t>(t->source)] =
              std::max(heaviest[static_cast<std::size_t>(t->source)], t->weight);
        }
        ASSERT_EQ(sum, 256) << "output " << u;
      }
      for (int s = 0; s < source; ++s) {
        ASSERT_GT(heaviest[static_cast<std::size_t>(s)], 0) << "source " << s << " is lost";
        // Enlarged, each source pixel is the whole of at least one output pixel: sharp.
        if (output >= 2 * source) {
          ASSERT_EQ(heaviest[static_cast<std::size_t>(s)], 256) << "source " << s;
        }
      }
    }
  }
}

TEST(AxisScale, EnlargedEdgesStaySharp) {
  // Enlarged, an output pixel blends at most two neighbouring source pixels, and only where it
  // straddles their edge: each edge between source pixels is one output pixel wide at most.
  for (const auto& [source, output] : {std::pair{kScreenHeight, 768},
                                       {kScreenHeight, 960},
                                       {kScreenWidth, 1024},
                                       {kScreenWidth, 1366},
                                       {kScreenHeight, 2160}}) {
    const AxisScale axis(source, output);
    EXPECT_EQ(axis.factor(), output / source);
    int blended = 0;
    for (int u = 0; u < output; ++u) {
      const auto n = axis.end(u) - axis.begin(u);
      ASSERT_LE(n, 2) << source << " -> " << output << ": output " << u;
      if (n == 2) {
        ++blended;
        ASSERT_EQ(axis.begin(u)[1].source, axis.begin(u)[0].source + 1);
      }
    }
    EXPECT_LE(blended, source - 1) << source << " -> " << output;
  }
}

std::vector<Colour> test_pattern() {
  std::vector<Colour> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<Colour>((x * 7 + y * 3 + x * y) % 16);
  return pixels;
}

std::array<std::uint32_t, 16> test_colours() {
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | (i * 0x111111u);
  return colours;
}

TEST(ScalePicture, WholeFactorsAreNearestNeighbourExactly) {
  const auto pixels = test_pattern();
  const auto colours = test_colours();
  for (const auto& [kx, ky] : {std::pair{1, 1}, {2, 2}, {2, 3}, {3, 4}, {6, 6}}) {
    const int w = kScreenWidth * kx, h = kScreenHeight * ky, pitch = w + 5;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * h, 7);
    scale_picture(pixels.data(), colours, out.data(), pitch, w, h);
    long wrong = 0;
    for (int v = 0; v < h; ++v) {
      for (int u = 0; u < w; ++u)
        if (out[static_cast<std::size_t>(v * pitch + u)] !=
                colours[pixels[static_cast<std::size_t>((v / ky) * kScreenWidth + u / kx)]] &&
            ++wrong < 4)
          ADD_FAILURE() << w << " x " << h << ": output (" << u << "," << v << ")";
      // Past the picture's width each row is left alone.
      ASSERT_EQ(out[static_cast<std::size_t>(v * pitch + w)], 7u);
    }
    EXPECT_EQ(wrong, 0) << w << " x " << h;
  }
}

TEST(ScalePicture, NoSourceColumnOrRowIsLost) {
  // Changing any one source pixel changes the output, at sizes well below, near and above the
  // picture's own: letters keep every stroke.
  auto pixels = test_pattern();
  const auto colours = test_colours();
  for (const auto& size : {std::pair{160, 120}, {467, 350}, {933, 700}}) {
    const int w = size.first, h = size.second;
    std::vector<std::uint32_t> before(static_cast<std::size_t>(w) * h), after(before.size());
    scale_picture(pixels.data(), colours, before.data(), w, w, h);
    const auto changes_output = [&](int x, int y) {
      Colour& p = pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
      const Colour kept = p;
      p = static_cast<Colour>(kept ^ 8);
      scale_picture(pixels.data(), colours, after.data(), w, w, h);
      p = kept;
      return after != before;
    };
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_TRUE(changes_output(x, (x * 13) % kScreenHeight))
          << w << " x " << h << ": column " << x;
    for (int y = 0; y < kScreenHeight; ++y)
      ASSERT_TRUE(changes_output((y * 29) % kScreenWidth, y)) << w << " x " << h << ": row " << y;
  }
}

TEST(PictureScaler, ChangedPartsComeOutAsAWholeScaleWould) {
  // A display keeps its output and makes only what the changed source pixels reach: the result
  // is the whole picture scaled again, pixel for pixel, at sizes that blend and that shrink.
  const auto colours = test_colours();
  for (const auto& [w, h] : {std::pair{896, 672}, {1001, 751}, {160, 120}, {1280, 700}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    auto pixels = test_pattern();
    PictureScaler scaler(w, h);
    std::vector<std::uint32_t> kept(static_cast<std::size_t>(w) * h), whole(kept.size());
    scaler.scale(pixels.data(), colours, kept.data(), w, {0, 0, w, h});
    for (const PixelRect& change :
         {PixelRect{0, 0, 1, 1}, {639, 349, 1, 1}, {100, 40, 3, 200}, {317, 0, 1, 350}}) {
      const auto before = pixels;
      for (int y = change.y; y < change.y + change.h; ++y)
        for (int x = change.x; x < change.x + change.w; ++x)
          pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 5;
      EXPECT_EQ(changed_rect(before.data(), pixels.data()), change);
      const PixelRect region = scaler.reach(changed_rect(before.data(), pixels.data()));
      scaler.scale(pixels.data(), colours, kept.data() + region.y * w + region.x, w, region);
      scale_picture(pixels.data(), colours, whole.data(), w, w, h);
      ASSERT_TRUE(kept == whole) << "after changing " << change.w << " x " << change.h << " at ("
                                 << change.x << "," << change.y << ")";
    }
    EXPECT_EQ(changed_rect(pixels.data(), pixels.data()), PixelRect{});
  }
}

// A picture as pages draw them: large areas of one colour, texts and lines, and a patch of
// fine pattern, so that uniform stretches, their edges and blends all occur.
std::vector<Colour> page_pattern() {
  std::vector<Colour> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  auto at = [&](int x, int y) -> Colour& {
    return pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  };
  for (int y = 30; y < 120; ++y)
    for (int x = 50; x < 301; ++x) at(x, y) = 1;
  for (int x = 0; x < kScreenWidth; ++x) at(x, 175 + (x * x / 97) % 60) = 14;
  for (int y = 200; y < 260; ++y)
    for (int x = 333; x < 461; ++x) at(x, y) = static_cast<Colour>((x * 7 + y * 3 + x * y) % 16);
  for (int y = 0; y < kScreenHeight; ++y) at(7 + y % 9, y) = 15;
  return pixels;
}

TEST(PictureScaler, EveryOutputPixelIsItsWeightedSources) {
  // Each output pixel, from the axes' taps alone: each channel the weighted sum of the source
  // colours, rounded, whatever shortcuts the scaler takes for stretches of one colour.
  const auto pixels = page_pattern();
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i)
    colours[i] = (i * 0x01020304u * 13) ^ 0x80402010u;  // every channel differs
  for (const auto& [w, h] : {std::pair{896, 672}, {1001, 751}, {1440, 1080}, {467, 350}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    scale_picture(pixels.data(), colours, out.data(), w, w, h);
    const AxisScale ax(kScreenWidth, w), ay(kScreenHeight, h);
    long wrong = 0;
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u) {
        std::uint32_t expected = 0;
        for (int channel = 0; channel < 4; ++channel) {
          long sum = 0;
          for (const AxisScale::Tap* ty = ay.begin(v); ty != ay.end(v); ++ty) {
            long across = 0;
            for (const AxisScale::Tap* tx = ax.begin(u); tx != ax.end(u); ++tx)
              across += tx->weight * ((colours[pixels[static_cast<std::size_t>(
                                           ty->source * kScreenWidth + tx->source)]] >>
                                       (8 * channel)) &
                                      0xFF);
            // Across first, rounded to a channel value, then down, as a display would blend.
            sum += ty->weight * ((across + 128) >> 8);
          }
          expected |= static_cast<std::uint32_t>((sum + 128) >> 8) << (8 * channel);
        }
        if (out[static_cast<std::size_t>(v * w + u)] != expected && ++wrong < 4)
          ADD_FAILURE() << "output (" << u << "," << v << ")";
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ChangedRects, HoldEveryChangeAndKeepFarChangesApart) {
  const auto before = page_pattern();
  const auto area = [](const std::vector<PixelRect>& rects) {
    long a = 0;
    for (const PixelRect& r : rects) a += static_cast<long>(r.w) * r.h;
    return a;
  };
  EXPECT_TRUE(changed_rects(before.data(), before.data()).empty());
  struct Case {
    const char* what;
    std::vector<PixelRect> changes;
    std::size_t rects;  // how many rectangles at most
    long most_area;     // and how many pixels they hold at most
  };
  std::vector<Case> cases = {
      {"one pixel", {{0, 0, 1, 1}}, 1, 16 * 14},
      {"the last pixel", {{639, 349, 1, 1}}, 1, 16 * 14},
      {"two waves far apart", {{20, 40, 180, 280}, {450, 40, 180, 280}}, 2, 2L * 208 * 294},
      {"two columns, one above the other", {{100, 10, 2, 30}, {100, 300, 2, 30}}, 2, 2L * 16 * 56},
      {"a row", {{0, 0, 640, 1}}, 1, 640 * 14},
      {"everything", {{0, 0, 640, 350}}, 1, 640L * 350},
  };
  // A trace across the picture, as the oscilloscope sweeps it: narrow rectangles along it (its
  // steep parts too), not the rectangle around it.
  Case wave{"a wave across", {}, 100, 640L * 350 / 12};
  for (int x = 6; x < 632; ++x)
    wave.changes.push_back({x, static_cast<int>(175 + 120 * std::sin(x / 30.0)), 1, 2});
  cases.push_back(wave);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto after = before;
    for (const PixelRect& ch : c.changes)
      for (int y = ch.y; y < ch.y + ch.h; ++y)
        for (int x = ch.x; x < ch.x + ch.w; ++x)
          after[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 9;
    const auto rects = changed_rects(before.data(), after.data());
    EXPECT_LE(rects.size(), c.rects);
    EXPECT_LE(area(rects), c.most_area);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        if (before[static_cast<std::size_t>(y * kScreenWidth + x)] ==
            after[static_cast<std::size_t>(y * kScreenWidth + x)])
          continue;
        bool held = false;
        for (const PixelRect& r : rects) held = held || r.contains(x, y);
        ASSERT_TRUE(held) << "(" << x << "," << y << ") changed outside every rectangle";
      }
  }
}

TEST(ChangedRects, ScalingThemKeepsTheWholePicture) {
  // The window makes only what each rectangle reaches: frame after frame of moving waves, the
  // output is the whole picture scaled again (at the first window's size, where the narrow
  // rectangles along a trace are made row by row from lines of the picture, and at an odd one).
  const auto colours = test_colours();
  for (const auto& [w, h] : {std::pair{896, 672}, {1001, 751}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    auto pixels = page_pattern();
    PictureScaler scaler(w, h);
    std::vector<std::uint32_t> kept(static_cast<std::size_t>(w) * h), whole(kept.size());
    scaler.scale(pixels.data(), colours, kept.data(), w, {0, 0, w, h});
    for (int frame = 0; frame < 6; ++frame) {
      const auto before = pixels;
      for (int x = 20; x < 200; ++x)
        pixels[static_cast<std::size_t>(((x * frame) % 280 + 40) * kScreenWidth + x)] = 10;
      for (int x = 450; x < 630; ++x)
        pixels[static_cast<std::size_t>(((x + frame * 37) % 280 + 40) * kScreenWidth + x)] = 12;
      for (const PixelRect& changed : changed_rects(before.data(), pixels.data())) {
        const PixelRect region = scaler.reach(changed);
        scaler.scale(pixels.data(), colours, kept.data() + region.y * w + region.x, w, region);
      }
      scale_picture(pixels.data(), colours, whole.data(), w, w, h);
      ASSERT_TRUE(kept == whole) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace voltwise
