// How true the window's sleep-when-ahead pacing keeps the simulated bench: the frequency
// counter's real gate, through the window backend on the bench's own clock, reading a 100 Hz and
// a 1 kHz square wave, with other threads keeping every processor busy or not. Each iteration is
// one gate (19 ticks, about 1.044 s of bench time). Counters: the reading, how long the gate took
// on the real clock, and the processor time the gate cost (percent of one core). Needs a display
// (Xvfb will do).
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/runtime.h"
#include "common/screen.h"
#include "interface/module.h"
#include "port/sim.h"
#ifdef VOLTWISE_HAVE_WINDOW
#include "platform/sdl/sdl_backend.h"
#endif

namespace voltwise {
namespace {

Backend* window_backend() {
#ifdef VOLTWISE_HAVE_WINDOW
  static std::string error;
  static std::unique_ptr<SdlBackend> backend = SdlBackend::open("Voltwise", error);
  return backend.get();
#else
  return nullptr;
#endif
}

// Threads that keep the processors busy while they live.
class Load {
 public:
  explicit Load(int threads) {
    for (int i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        volatile unsigned x = 0;
        while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
      });
  }
  ~Load() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  // The calling thread's processor time (the busy threads' is their own).
  static double thread_cpu_s() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// range(0): the square wave's frequency; range(1): 0 idle, 1 every processor kept busy.
void BM_CounterGateOnTheWindow(benchmark::State& state) {
  Backend* backend = window_backend();
  if (!backend) {
    state.SkipWithError("no window (no display, or built without the window)");
    return;
  }
  SimSettings settings = SimSettings::defaults();
  if (auto bad = settings.apply("in0=square:" + std::to_string(state.range(0)))) {
    state.SkipWithError(bad->c_str());
    return;
  }
  SimBench bench(settings, *backend);
  Screen screen;
  screen.screen_init();
  Runtime rt("ZEMOE001", screen, *backend, bench);
  const int busy = state.range(1) != 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 0;
  Load load(busy);
  double reading_hz = 0, real_s = 0, cpu_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = Load::thread_cpu_s();
    const std::optional<Gate> gate = count_edges_in_gate(rt, 0x379, 8);
    cpu_s += Load::thread_cpu_s() - cpu_start;
    real_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reading_hz += gate ? gate_frequency_hz(*gate) : 0;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["reading_hz"] = reading_hz / n;
  state.counters["gate_real_s"] = real_s / n;
  state.counters["cpu_percent"] = 100 * cpu_s / real_s;
}
BENCHMARK(BM_CounterGateOnTheWindow)
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->ArgNames({"hz", "loaded"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
