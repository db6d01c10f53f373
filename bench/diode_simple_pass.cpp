// One pass of the simple diode page (both sweeps and their markers, 359 columns) beside plain
// stores of the same pixels in the same run. Compare items_per_second (pixels); the ratio of
// the two times is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/screen.h"
#include "diode/simple_diode.h"

namespace voltwise {
namespace {

// A page as it stands at entry: the state after set-up, phase 4 degrees on.
struct PageAtEntry {
  diode::SimpleDiodeState st;
  float phase = 0;
  PageAtEntry() { st.previous_input = st.input_height(sine_step(phase)); }
};

int y_of(float h) { return to_integer(231.0f - h); }
int line_pixels(Point a, Point b) { return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1; }

// Every pixel a pass writes, column by column as it writes them (x, y top, y bottom of a
// vertical run; the trace segments are counted as runs of their length in their column).
struct ColumnRun {
  int x, y0, y1;
};
std::vector<ColumnRun> pass_runs() {
  PageAtEntry p;
  std::vector<ColumnRun> runs;
  auto segment = [&](Point a, Point b) {
    const int n = line_pixels(a, b);
    runs.push_back({b.x, std::min(a.y, b.y), std::min(a.y, b.y) + n - 1});
  };
  int x_prev = 15;
  float h = p.st.previous_input, s = 0;
  for (int i = 1; i <= 179; ++i) {
    s = sine_step(p.phase);
    h = p.st.input_height(s);
    runs.push_back({14 + i, 28, 322});
    segment({x_prev, y_of(p.st.previous_input)}, {14 + i, y_of(h)});
    x_prev = 14 + i;
    p.st.previous_input = h;
  }
  // The two markers are 11-pixel lines across; they are counted as runs of 11.
  runs.push_back({195, y_of(0), y_of(0) + 10});
  runs.push_back({196, y_of(h), y_of(h) + 10});
  float prev = p.st.output_height(s), o = prev;
  x_prev = 446;
  for (int i = 0; i <= 179; ++i) {
    o = p.st.output_height(sine_step(p.phase));
    runs.push_back({446 + i, 42, 322});
    segment({x_prev, y_of(prev)}, {446 + i, y_of(o)});
    x_prev = 446 + i;
    prev = o;
  }
  runs.push_back({436, y_of(0), y_of(0) + 8});
  runs.push_back({437, y_of(o), y_of(o) + 8});
  return runs;
}

std::int64_t pixel_count(const std::vector<ColumnRun>& runs) {
  std::int64_t n = 0;
  for (const auto& r : runs) n += r.y1 - r.y0 + 1;
  return n;
}

void BM_SimpleDiode_Pass(benchmark::State& state) {
  Screen screen;
  PageAtEntry p;
  for (auto _ : state) {
    diode::simple_diode_pass(screen, p.st, p.phase);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * pixel_count(pass_runs()));
}

std::array<Colour, kScreenWidth * kScreenHeight> g_plain{};

// The same pixels, written as vertical runs with plain stores.
void BM_SimpleDiode_PlainStores(benchmark::State& state) {
  const std::vector<ColumnRun> runs = pass_runs();
  Colour c = 0;
  for (auto _ : state) {
    for (const auto& r : runs) {
      Colour* p = &g_plain[static_cast<std::size_t>(r.y0 * kScreenWidth + r.x)];
      for (int y = r.y0; y <= r.y1; ++y, p += kScreenWidth) *p = c;
    }
    c = static_cast<Colour>((c + 1) & 15);
    benchmark::DoNotOptimize(g_plain.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixel_count(runs));
}

BENCHMARK(BM_SimpleDiode_Pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimpleDiode_PlainStores)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration (the median, when repeated) so the ratio can be
// printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[name] = r.GetAdjustedRealTime();
        medians_[name] = true;
      } else if (r.run_type == Run::RT_Iteration && !medians_[name]) {
        times_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, bool> medians_;
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace voltwise

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  voltwise::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& t = reporter.times_;
  const auto pass = t.find("BM_SimpleDiode_Pass"), plain = t.find("BM_SimpleDiode_PlainStores");
  if (pass != t.end() && plain != t.end() && plain->second > 0)
    std::printf("simple diode pass: %.0f pixels, %.2f times the plain stores\n",
                static_cast<double>(voltwise::pixel_count(voltwise::pass_runs())),
                pass->second / plain->second);
  return 0;
}
