// What a PNG shot costs: the headless runner's 640 x 350 palette picture and the window's
// 1280 x 960 F12 picture, of the transformer page (waves, windings, text), written to a file.
#include "common/display/png_shot.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/palette.h"
#include "platform/headless/runner.h"

namespace voltwise {
namespace {

// The page runs once, on the first call, and the static result owns the screen, so the returned
// reference stays good for the rest of the program. Both benchmarks share that one picture and ask
// for it before their loops, which keeps the run of the page out of the measured time.
const Screen& transformer_screen() {
  static const HeadlessResult r = [] {
    HeadlessOptions o;
    o.dir = VOLTWISE_SUITE_DIR;
    o.program = "ZEMOJ001";
    o.keys = "{ENTER}{IDLE 60}";
    return run_headless(o);
  }();
  return *r.screen;
}

std::string shot_path(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

void BM_HeadlessShot640x350(benchmark::State& state) {
  const Screen& screen = transformer_screen();
  const std::string path = shot_path("voltwise-bench-shot.png");
  // Every iteration writes to the same path, so one file is left to remove afterwards.
  for (auto _ : state)
    if (auto r = write_png_shot(screen, path); !r) state.SkipWithError(r.error().c_str());
  std::filesystem::remove(path);
}
BENCHMARK(BM_HeadlessShot640x350)->Unit(benchmark::kMillisecond);

void BM_WindowShot1280x960(benchmark::State& state) {
  const Screen& screen = transformer_screen();
  const std::string path = shot_path("voltwise-bench-shot-rgb.png");
  constexpr int kW = 1280, kH = 960;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kW) * kH);
  std::array<std::uint32_t, 16> argb{};
  const auto palette = displayed_palette(screen.background());
  // Packs each palette entry with full alpha in the top byte, then red, green and blue: r 255, g
  // 85, b 0 becomes 0xFFFF5500.
  for (std::size_t i = 0; i < argb.size(); ++i)
    argb[i] = 0xFF000000u | (std::uint32_t{palette[i].r} << 16) |
              (std::uint32_t{palette[i].g} << 8) | std::uint32_t{palette[i].b};
  // Scaled once before the loop, so only the writing of the file is timed. The first kW is the row
  // stride, equal to the width because the rows are packed without gaps.
  scale_picture(screen.pixels().data(), argb, pixels.data(), kW, kW, kH);
  for (auto _ : state)
    if (auto r = write_png_rgb(pixels.data(), kW, kH, path); !r)
      state.SkipWithError(r.error().c_str());
  std::filesystem::remove(path);
}
BENCHMARK(BM_WindowShot1280x960)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
