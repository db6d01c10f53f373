// The drawing services on representative work, each beside a baseline that writes the same
// number of pixels with plain stores in the same run. Compare items_per_second (pixels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "common/screen.h"

namespace voltwise {
namespace {

// Times drawing calls on a Screen and reports each as pixels a second, beside a loop of plain
// stores into this array. Each drawing case builds its Screen before the timed loop, so set-up is
// not measured and the picture carries over between iterations. The pixel counts are worked out by
// hand from the coordinates, so a changed shape needs its SetItemsProcessed line changed too.
std::array<Colour, kScreenWidth * kScreenHeight> g_plain{};

// The limit: plain stores of n pixels.
void store_pixels(benchmark::State& state, std::int64_t n) {
  for (auto _ : state) {
    const auto limit =
        static_cast<std::size_t>(std::min<std::int64_t>(n, kScreenWidth * kScreenHeight));
    // An n larger than the screen sweeps the array again rather than indexing past its end.
    for (std::int64_t done = 0; done < n; done += static_cast<std::int64_t>(limit)) {
      for (std::size_t i = 0; i < limit; ++i) g_plain[i] = static_cast<Colour>(i & 15);
    }
    benchmark::DoNotOptimize(g_plain.data());
    // Forces the stores to count as seen, so the compiler cannot drop them.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Baseline_PlainStores(benchmark::State& state) { store_pixels(state, 640 * 350); }

void BM_DrawLine_Diagonals(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) s.draw_line({0, i}, {639, 349 - i}, static_cast<Colour>(i & 15));
    benchmark::DoNotOptimize(s.pixels().data());
  }
  // Each line spans columns 0 to 639 and is wider than tall, hence one pixel a column.
  state.SetItemsProcessed(state.iterations() * 100 * 640);
}

void BM_FillBox_FullScreen(benchmark::State& state) {
  Screen s;
  int c = 0;
  for (auto _ : state) {
    s.fill_box({0, 0}, {639, 349}, static_cast<Colour>(++c & 15));
    benchmark::DoNotOptimize(s.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 350);
}

void BM_FloodFill_Frame(benchmark::State& state) {
  Screen s;
  s.draw_box({2, 2}, {637, 347}, 15);
  s.draw_box({5, 5}, {634, 344}, 15);
  int c = 0;
  for (auto _ : state) {
    // Colours run from 1 to 14: never the border's 15, and never the previous pass's, so the band
    // always needs repainting.
    s.flood_fill({3, 3}, static_cast<Colour>(++c % 14 + 1), 15);  // the frame's grey band
    benchmark::DoNotOptimize(s.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * (636 * 346 - 630 * 340));
}

void BM_FloodFill_Inner(benchmark::State& state) {
  Screen s;
  s.draw_box({5, 5}, {634, 344}, 15);
  int c = 0;
  for (auto _ : state) {
    s.flood_fill({300, 200}, static_cast<Colour>(++c % 14 + 1), 15);
    benchmark::DoNotOptimize(s.pixels().data());
  }
  // The outline itself is not filled, which leaves columns 6 to 633 and rows 6 to 343.
  state.SetItemsProcessed(state.iterations() * 628 * 338);
}

void BM_DrawCircle_Arcs(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    for (int j = 0; j < 13; ++j)
      s.draw_circle({304, 154 + 7 * j}, 7, 15, 225 * 0.0174533f, 135 * 0.0174533f, 0.72f);
    benchmark::DoNotOptimize(s.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 13 * 30);
}

void BM_PrintText_FullRow(benchmark::State& state) {
  Screen s;
  const std::string row(80, 'W');
  for (auto _ : state) {
    s.locate(12, 1);
    s.print_text(row);
    benchmark::DoNotOptimize(s.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 80 * 8 * 14);
}

void BM_CaptureAndPut_HighlightBar(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    const Image img = s.capture_rect({23, 43}, {288, 55});
    s.put_image({23, 43}, img, PutAction::Complement);
    benchmark::DoNotOptimize(s.pixels().data());
  }
  // Both corners are included, so 288 - 23 + 1 = 266 by 55 - 43 + 1 = 13, counted once for the
  // capture and once for the put.
  state.SetItemsProcessed(state.iterations() * 266 * 13 * 2);
}

BENCHMARK(BM_Baseline_PlainStores);
BENCHMARK(BM_DrawLine_Diagonals);
BENCHMARK(BM_FillBox_FullScreen);
BENCHMARK(BM_FloodFill_Frame);
BENCHMARK(BM_FloodFill_Inner);
BENCHMARK(BM_DrawCircle_Arcs);
BENCHMARK(BM_PrintText_FullRow);
BENCHMARK(BM_CaptureAndPut_HighlightBar);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
