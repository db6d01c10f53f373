// What showing one frame costs the window: the sharp-bilinear scaling of the 640 x 350 picture to
// the window's picture size (done for every changed frame, whatever the renderer).
#include "common/display/picture_scaling.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/screen.h"

namespace voltwise {
namespace {

// A picture with no two neighbouring pixels alike: the most blending there can be.
std::vector<Colour> busy_picture() {
  std::vector<Colour> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<Colour>((i * 7 + i / 640) % 16);
  return pixels;
}

std::array<std::uint32_t, 16> grey_colours() {
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | (i * 0x111111u);
  return colours;
}

void BM_ScalePicture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<Colour> pixels = busy_picture();
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  for (auto _ : state) {
    scale_picture(pixels.data(), colours, out.data(), w, w, h);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
}
// The 1366 x 768 laptop's first window, its full screen, 1280 x 1024, full HD, 4K.
BENCHMARK(BM_ScalePicture)
    ->Args({896, 672})
    ->Args({1024, 768})
    ->Args({1280, 960})
    ->Args({1440, 1080})
    ->Args({2880, 2160})
    ->Unit(benchmark::kMicrosecond);

// Frame after frame at one size, as the window does: the scaler and its tables kept.
void BM_ScalerKept(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<Colour> pixels = busy_picture();
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  PictureScaler scaler(w, h);
  for (auto _ : state) {
    scaler.scale(pixels.data(), colours, out.data(), w, {0, 0, w, h});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScalerKept)->Args({896, 672})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

// A page as the suite draws them: texts and a box on black, a wave across most of the width.
void BM_ScalerKeptPage(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Screen screen;
  screen.set_colour(11);
  for (int row = 1; row <= 3; ++row) {
    screen.locate(row, 3);
    screen.print_text("ANALOGUE WAVEFORM VIA 378   DISPLAY RATE 4");
  }
  screen.draw_box({4, 26}, {634, 324}, 15);
  for (int x = 6; x < 632; ++x)
    screen.draw_line({x, static_cast<int>(175 + 120 * std::sin(x / 40.0))},
                     {x + 1, static_cast<int>(175 + 120 * std::sin((x + 1) / 40.0))}, 14);
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  PictureScaler scaler(w, h);
  for (auto _ : state) {
    scaler.scale(screen.pixels().data(), colours, out.data(), w, {0, 0, w, h});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScalerKeptPage)->Args({896, 672})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

// One frame of a moving page as the window makes it: two waves redrawn a little further on
// (the transformer's two traces), the changed rectangles found, and only what they reach scaled.
void BM_MovingWavesFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Screen screen;
  screen.draw_box({14, 27}, {194, 323}, 15);
  screen.draw_box({445, 27}, {626, 323}, 15);
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  PictureScaler scaler(w, h);
  std::vector<Colour> shown(screen.pixels().begin(), screen.pixels().end());
  double phase = 0;
  long made = 0;
  for (auto _ : state) {
    phase += 0.3;
    for (int base : {15, 446}) {
      int previous = 175;
      for (int i = 0; i < 179; ++i) {
        const int x = base + i, y = static_cast<int>(175 + 100 * std::sin(phase + i / 14.0));
        screen.draw_line({x, 42}, {x, 322}, 0);
        screen.draw_line({x - 1, previous}, {x, y}, 10);
        previous = y;
      }
    }
    // As the window does: each changed rectangle made, and copied into the picture as shown.
    const Colour* pixels = screen.pixels().data();
    for (const PixelRect& changed : changed_rects(shown.data(), pixels)) {
      for (int y = changed.y; y < changed.y + changed.h; ++y)
        std::copy_n(pixels + y * kScreenWidth + changed.x, changed.w,
                    shown.data() + y * kScreenWidth + changed.x);
      const PixelRect region = scaler.reach(changed);
      scaler.scale(pixels, colours,
                   out.data() + static_cast<std::ptrdiff_t>(region.y) * w + region.x, w, region);
      made += static_cast<long>(region.w) * region.h;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["pixels made"] =
      benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MovingWavesFrame)->Args({896, 672})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
