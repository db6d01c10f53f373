// One pass of the transformer page (both waves, 359 columns, and its two notices) and one redraw
// of the half-wave rectifier's waves (269 columns), each beside plain stores of the same pixels
// in the same run. Compare items_per_second (pixels); the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/screen.h"
#include "power/module.h"
#include "power/rectifier.h"
#include "power/transformer.h"

namespace voltwise {
namespace {

using power::Module;

// Turns a height into a screen row, larger values being higher up: the transformer's zero level of
// 56 lands on row 175, the rectifier's 70 on row 161.
int y_of(float value) { return to_integer(231.0f - value); }
// A line has one pixel for each step along its longer axis, plus the first: (15, 175) to (16, 170)
// gives 6, and two equal points give 1.
int line_pixels(Point a, Point b) { return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1; }

// Every pixel a pass writes, as vertical runs in the columns it writes them (a segment of a
// trace is counted as a run of its length in its end column).
struct ColumnRun {
  // Both ends are included, so a run holds y1 - y0 + 1 pixels.
  int x, y0, y1;
};
// The run starts at the higher end and keeps the segment's pixel count, not its shape: (15, 175)
// to (16, 170) becomes column 16, rows 170 to 175.
void add_segment(std::vector<ColumnRun>& runs, Point a, Point b) {
  const int top = std::min(a.y, b.y);
  runs.push_back({b.x, top, top + line_pixels(a, b) - 1});
}
// Counts whole character cells, 8 wide and 14 high, with rows and columns from 1. Row 3, column
// 59, length 17 covers x 464 to 599 and y 28 to 41.
void add_text(std::vector<ColumnRun>& runs, int row, int column, int length) {
  for (int x = 8 * (column - 1); x < 8 * (column - 1 + length); ++x)
    runs.push_back({x, 14 * (row - 1), 14 * row - 1});
}
// Pixels covered by more than one run count once for each run, as each is stored again.
std::int64_t pixel_count(const std::vector<ColumnRun>& runs) {
  std::int64_t n = 0;
  for (const auto& r : runs) n += r.y1 - r.y0 + 1;
  return n;
}

// The transformer page as it stands on entry: 240 V, 1:1, one sample taken.
struct TransformerAtEntry {
  Module st;
  power::TransformerValues v;
  TransformerAtEntry() { power::sine_step(st); }
};

// Replays the page's arithmetic on a fresh state without drawing. Each sine_step moves the state
// on, so the left wave must be worked out before the right one.
std::vector<ColumnRun> transformer_runs() {
  TransformerAtEntry p;
  std::vector<ColumnRun> runs;
  add_text(runs, 3, 59, 17);
  add_text(runs, 3, 5, 17);
  // The height is capped at 133, reached at 332.5 V; 240 V gives 96.
  const float a1 = std::min(p.v.vp / 2.5f, 133.0f), a2 = std::min(p.v.vs / 2.5f, 133.0f);
  int x_prev = 15;
  float prev = p.v.left_previous;
  for (int i = 1; i <= 179; ++i) {
    const float value = power::sine_step(p.st) * a1 + 56;
    runs.push_back({14 + i, 42, 322});
    add_segment(runs, {x_prev, y_of(prev)}, {14 + i, y_of(value)});
    x_prev = 14 + i;
    prev = value;
  }
  x_prev = 446;
  // The right wave starts from the sample the left loop ended on, rescaled by a2.
  prev = p.st.sample * a2 + 56;
  // Starting at 0 gives 180 columns, which with the left wave's 179 makes 359. The first segment
  // begins and ends in column 446.
  for (int i = 0; i <= 179; ++i) {
    const float value = power::sine_step(p.st) * a2 + 56;
    runs.push_back({446 + i, 42, 322});
    add_segment(runs, {x_prev, y_of(prev)}, {446 + i, y_of(value)});
    x_prev = 446 + i;
    prev = value;
  }
  return runs;
}

// The half-wave page as it stands on entry, unsmoothed.
struct RectifierAtEntry {
  Module st;
  // The sample must be taken first, because previous_input is scaled from it and is where the
  // first segment of the input wave starts.
  RectifierAtEntry() {
    power::sine_step(st);
    st.previous_input = st.sample * 70 + 70;
    st.smoothing_state = power::Smoothing::Unsmoothed;
  }
};

std::vector<ColumnRun> rectifier_runs() {
  RectifierAtEntry p;
  std::vector<ColumnRun> runs;
  int x_prev = 15;
  for (int i = 1; i <= 89; ++i) {
    const float w = power::sine_step(p.st) * 70 + 70;
    runs.push_back({14 + i, 28, 322});
    add_segment(runs, {x_prev, y_of(p.st.previous_input)}, {14 + i, y_of(w)});
    x_prev = 14 + i;
    // The previous height is kept in the state here, not in a local as for the output wave below.
    p.st.previous_input = w;
  }
  x_prev = 446;
  // Negative samples are held at zero: -0.5 gives 70, row 161, while 0.5 gives 105, row 126.
  float prev = std::max(p.st.sample, 0.0f) * 70 + 70;
  for (int i = 0; i <= 179; ++i) {
    const float w = std::max(power::sine_step(p.st), 0.0f) * 70 + 70;
    runs.push_back({446 + i, 89, 168});
    add_segment(runs, {x_prev, y_of(prev)}, {446 + i, y_of(w)});
    x_prev = 446 + i;
    prev = w;
  }
  return runs;
}

std::array<Colour, kScreenWidth * kScreenHeight> g_plain{};

// The runs are built by the caller before the loop, so only the stores are timed. The colour
// changes with each iteration, and the two calls after it keep the compiler from dropping stores
// nobody reads.
void plain_stores(benchmark::State& state, const std::vector<ColumnRun>& runs) {
  Colour c = 0;
  for (auto _ : state) {
    for (const auto& r : runs) {
      Colour* px = &g_plain[static_cast<std::size_t>(r.y0 * kScreenWidth + r.x)];
      for (int y = r.y0; y <= r.y1; ++y, px += kScreenWidth) *px = c;
    }
    c = static_cast<Colour>((c + 1) & 15);
    benchmark::DoNotOptimize(g_plain.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixel_count(runs));
}

// The state is kept from one iteration to the next, while the pixel count comes from a replay of
// the pass made on entry and is applied to every iteration.
void BM_Transformer_Pass(benchmark::State& state) {
  Screen screen;
  TransformerAtEntry p;
  for (auto _ : state) {
    power::transformer_pass(screen, p.st, p.v);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * pixel_count(transformer_runs()));
}

void BM_Transformer_PlainStores(benchmark::State& state) {
  plain_stores(state, transformer_runs());
}

void BM_Rectifier_Redraw(benchmark::State& state) {
  Screen screen;
  RectifierAtEntry p;
  const power::RectifierPage& page = power::half_wave_page();
  for (auto _ : state) {
    power::redraw_waveforms(screen, p.st, page);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * pixel_count(rectifier_runs()));
}

void BM_Rectifier_PlainStores(benchmark::State& state) { plain_stores(state, rectifier_runs()); }

// Work and baseline use the same time unit, which the printed ratios rely on.
BENCHMARK(BM_Transformer_Pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transformer_PlainStores)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rectifier_Redraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rectifier_PlainStores)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Aggregates such as means are passed over, and a repeated benchmark keeps its last time. The
  // base class must still be called, as it prints the table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Prints nothing when either benchmark was filtered out or the baseline time is zero. Times of 10
// and 4 print as 2.50.
void print_ratio(const RatioReporter& reporter, const char* what, const std::string& work,
                 const std::string& baseline, std::int64_t pixels) {
  const auto w = reporter.times.find(work), b = reporter.times.find(baseline);
  if (w != reporter.times.end() && b != reporter.times.end() && b->second > 0)
    std::printf("%s: %lld pixels, %.2f times the plain stores\n", what,
                static_cast<long long>(pixels), w->second / b->second);
}

}  // namespace
}  // namespace voltwise

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so whatever is left is an error and nothing is
  // run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  voltwise::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  using namespace voltwise;
  // The names must match the registered functions exactly, since they are the keys under which the
  // reporter stored the times.
  print_ratio(reporter, "transformer pass", "BM_Transformer_Pass", "BM_Transformer_PlainStores",
              pixel_count(transformer_runs()));
  print_ratio(reporter, "rectifier redraw", "BM_Rectifier_Redraw", "BM_Rectifier_PlainStores",
              pixel_count(rectifier_runs()));
  return 0;
}
