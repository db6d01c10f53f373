// What the window costs a loop that runs flat out: the same port-sampling loop (plotting a point
// now and then, so that every frame has something new to show) through the window backend and
// through a bare backend that shows nothing but spends the same bus time. Also the time a pace()
// takes (one display frame) and the amortised cost of service(). Needs a display (Xvfb will do).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/runtime.h"
#include "common/screen.h"
#include "port/sim.h"
#ifdef VOLTWISE_HAVE_WINDOW
#include "platform/sdl/sdl_backend.h"
#endif

namespace {

using voltwise::Backend;
using voltwise::Key;
using voltwise::Runtime;
using voltwise::Screen;

// Shows nothing; spends bus time the way the window backend does.
class BareBackend : public Backend {
 public:
  Key poll_key(const Screen&, bool) override { return {}; }
  bool key_waiting() override { return false; }
  void pace(const Screen&) override {}
  void service(const Screen&) override {}
  void sleep_until_s(const Screen&, double t_s) override {
    while (now_s() < t_s) {
    }
  }
  double now_s() override {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  }
  void spend_us(double us) override {
    const auto now = Clock::now();
    if (busy_until_ < now) busy_until_ = now;
    busy_until_ +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(us));
    while (Clock::now() < busy_until_) {
    }
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point busy_until_{};
};

Backend* window_backend() {
#ifdef VOLTWISE_HAVE_WINDOW
  static std::unique_ptr<voltwise::SdlBackend> backend = [] {
    auto opened = voltwise::SdlBackend::open("Voltwise");
    return opened ? std::move(*opened) : nullptr;
  }();
  return backend.get();
#else
  return nullptr;
#endif
}

enum class Drawing { None, EveryFrame };

// 4096 status reads, with a point plotted every 256 (so every frame has something new to show)
// or nothing drawn: about 4 ms of bus time at 1 us an access.
void sample_loop(benchmark::State& state, Backend& backend, Drawing drawing) {
  Screen screen;
  screen.screen_init();
  voltwise::SimBench bench(voltwise::SimSettings::defaults(), backend);
  Runtime rt("ZEMOE001", screen, backend, bench);
  int x = 0;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int i = 0; i < 4096; ++i) {
      sum += rt.port_read(0x379);
      if (drawing == Drawing::EveryFrame && i % 256 == 0)
        screen.plot_point({x = (x + 1) % 640, 100}, static_cast<voltwise::Colour>(1 + i % 15));
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_FlatOut_Bare(benchmark::State& state) {
  BareBackend backend;
  sample_loop(state, backend, Drawing::EveryFrame);
}
BENCHMARK(BM_FlatOut_Bare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FlatOut_Window(benchmark::State& state) {
  Backend* backend = window_backend();
  if (!backend) {
    state.SkipWithError("no window (no display, or built without the window)");
    return;
  }
  sample_loop(state, *backend, Drawing::EveryFrame);
}
BENCHMARK(BM_FlatOut_Window)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FlatOut_Window_NothingDrawn(benchmark::State& state) {
  Backend* backend = window_backend();
  if (!backend) {
    state.SkipWithError("no window (no display, or built without the window)");
    return;
  }
  sample_loop(state, *backend, Drawing::None);
}
BENCHMARK(BM_FlatOut_Window_NothingDrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Window_Pace(benchmark::State& state) {
  Backend* backend = window_backend();
  if (!backend) {
    state.SkipWithError("no window (no display, or built without the window)");
    return;
  }
  Screen screen;
  screen.screen_init();
  int x = 0;
  for (auto _ : state) {
    screen.plot_point({x = (x + 1) % 640, 200}, 14);
    backend->pace(screen);
  }
}
BENCHMARK(BM_Window_Pace)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Window_Service(benchmark::State& state) {
  Backend* backend = window_backend();
  if (!backend) {
    state.SkipWithError("no window (no display, or built without the window)");
    return;
  }
  Screen screen;
  screen.screen_init();
  for (auto _ : state) backend->service(screen);
}
BENCHMARK(BM_Window_Service)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
