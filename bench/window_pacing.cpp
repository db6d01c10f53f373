// How true the window's sleep-when-ahead pacing keeps the simulated bench: the frequency
// counter's real gate, through the window backend on the bench's own clock, reading a 100 Hz and
// a 1 kHz square wave, with other threads keeping every processor busy or not. Each iteration is
// one gate (19 ticks, about 1.044 s of bench time). Counters: the reading, how long the gate took
// on the real clock, and the processor time the gate cost (percent of one core).
// And a moving page's pace with keys coming in: passes a second, and how soon the pass that
// answers a key is on the screen. Needs a display (Xvfb will do).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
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
#include <SDL.h>

#include "platform/sdl/sdl_backend.h"
#endif

namespace voltwise {
namespace {

Backend* window_backend() {
#ifdef VOLTWISE_HAVE_WINDOW
  static std::unique_ptr<SdlBackend> backend = [] {
    auto opened = SdlBackend::open("Voltwise");
    return opened ? std::move(*opened) : nullptr;
  }();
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
  if (auto applied = settings.apply("in0=square:" + std::to_string(state.range(0))); !applied) {
    state.SkipWithError(applied.error().c_str());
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
    const std::optional<interface::Gate> gate = interface::count_edges_in_gate(rt, 0x379, 8);
    cpu_s += Load::thread_cpu_s() - cpu_start;
    real_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reading_hz += gate ? interface::gate_frequency_hz(*gate) : 0;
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

#ifdef VOLTWISE_HAVE_WINDOW
// A moving page (a point drawn, then pace(), over and over) for a second of real time, with no
// key or with an arrow key pressed every range(0) ms from another thread (a key held down
// repeats about every 50 ms). Counters: passes a second (the suite's fixed rate is 60; each key
// adds a pass, the one whose wait it cut short), and the time from a key's press to the return
// from the pace() after the pass that answered it, when that pass is shown: mean and worst.
void BM_MovingPageKeyAnswer(benchmark::State& state) {
  Backend* backend = window_backend();
  if (!backend) {
    state.SkipWithError("no window (no display, or built without the window)");
    return;
  }
  SimBench bench(SimSettings::defaults(), *backend);
  backend->use_time_base(bench.time_base());
  Screen screen;
  screen.screen_init();
  Runtime rt("ZEMOJ001", screen, *backend, bench);
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::rep> pressed{0};
  std::atomic<bool> stop{false};
  const auto every = std::chrono::milliseconds(state.range(0));
  std::thread presser([&] {
    while (!stop) {
      std::this_thread::sleep_for(every.count() > 0 ? every : std::chrono::milliseconds(10));
      if (every.count() == 0) continue;
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_UP;
      e.key.keysym.scancode = SDL_SCANCODE_UP;
      pressed = Clock::now().time_since_epoch().count();
      SDL_PushEvent(&e);
    }
  });
  double passes = 0, seconds = 0, answered = 0, total_ms = 0, worst_ms = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int n = 0; Clock::now() - start < std::chrono::seconds(1); ++n) {
      const bool key = static_cast<bool>(rt.poll_key());
      const Clock::time_point press{Clock::duration{pressed.load()}};
      screen.plot_point({n % 640, 100}, static_cast<Colour>(n % 16));
      rt.pace();
      ++passes;
      if (key) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - press).count();
        total_ms += ms;
        worst_ms = std::max(worst_ms, ms);
        ++answered;
      }
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  stop = true;
  presser.join();
  state.counters["passes_per_s"] = passes / seconds;
  state.counters["key_ms_mean"] = answered > 0 ? total_ms / answered : 0;
  state.counters["key_ms_worst"] = worst_ms;
}
BENCHMARK(BM_MovingPageKeyAnswer)
    ->Arg(0)
    ->Arg(50)
    ->ArgName("key_every_ms")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
