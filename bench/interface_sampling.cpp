// How fast ZEMOE001 samples the port: the frequency counter's gate loop and the pulse
// recorder, each with the simulated bench at access time 0 (the loop's own cost) and with one
// real ioctl a register access (the cost the ppdev backend adds), against the bare register
// access in the same run.
#include <benchmark/benchmark.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "common/program.h"
#include "common/runtime.h"
#include "interface/module.h"
#include "interface/startup.h"
#include "port/sim.h"

namespace voltwise {
namespace {

// Real time; the page runs until it has polled `polls` times.
class BenchBackend : public Backend {
 public:
  explicit BenchBackend(long polls = 0) : polls_left_(polls) {}
  Key poll_key(const Screen&, bool) override {
    if (polls_left_-- <= 0) throw ScriptEnded{};
    return {};
  }
  bool key_waiting() override { return false; }
  void pace(const Screen&) override {}
  void service(const Screen&) override {}
  void sleep_until_s(const Screen&, double t_s) override {
    while (now_s() < t_s) {
    }
  }
  double now_s() override {
    using namespace std::chrono;
    return 36000.0 + duration<double>(steady_clock::now().time_since_epoch()).count() - start_;
  }
  void spend_us(double) override {}

 private:
  long polls_left_;
  double start_ =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
};

// The ppdev backend's cost modelled: one harmless ioctl (FIONREAD on a pipe) a register access,
// with the bench's answer.
class IoctlPort : public Port {
 public:
  explicit IoctlPort(Port& inner) : inner_(inner) {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~IoctlPort() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  bool ok() const { return fds_[0] >= 0; }
  std::uint8_t read(int address) override {
    int n = 0;
    ::ioctl(fds_[0], FIONREAD, &n);
    return static_cast<std::uint8_t>(inner_.read(address) + n);
  }
  void write(int address, std::uint8_t value) override {
    int n = 0;
    ::ioctl(fds_[0], FIONREAD, &n);
    inner_.write(address, static_cast<std::uint8_t>(value + n));
  }

 private:
  Port& inner_;
  int fds_[2] = {-1, -1};
};

class CountingPort : public Port {
 public:
  explicit CountingPort(Port& inner) : inner_(inner) {}
  std::uint8_t read(int address) override {
    ++accesses;
    return inner_.read(address);
  }
  void write(int address, std::uint8_t value) override {
    ++accesses;
    inner_.write(address, value);
  }
  std::int64_t accesses = 0;

 private:
  Port& inner_;
};

SimSettings bench_settings() {
  SimSettings s = SimSettings::defaults();
  (void)s.apply("access_us=0,in0=square:1000");
  return s;
}

// A register that costs nothing: its input line toggles every 64 reads.
class NullPort : public Port {
 public:
  std::uint8_t read(int) override { return static_cast<std::uint8_t>((++reads_ >> 6) & 1 ? 8 : 0); }
  void write(int, std::uint8_t) override {}

 private:
  std::uint64_t reads_ = 0;
};

// What stands behind each register access: a free register (the loop's own cost), the
// simulated bench at access time 0, or the bench behind one real ioctl.
enum class Cost { Free, Sim, Ioctl };

struct Ports {
  explicit Ports(BusClock& clock) : bench(bench_settings(), clock), ioctl_port(bench) {}
  Port& pick(std::int64_t cost) {
    switch (static_cast<Cost>(cost)) {
      case Cost::Free: return free_port;
      case Cost::Sim: return bench;
      case Cost::Ioctl: return ioctl_port;
    }
    return bench;
  }
  NullPort free_port;
  SimBench bench;
  IoctlPort ioctl_port;
};

void BM_BareRegisterAccess(benchmark::State& state) {
  BenchBackend clock;
  Ports ports(clock);
  Port& port = ports.pick(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(port.read(0x379));
  state.counters["accesses_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The bench on its own clock, as in the window: each read spends its microsecond there. Read
// through a call each time (0), or answered from what the bench holds between two edges of its
// signals (1), as the run-time reads it.
class BenchTimeClock : public BusClock {
 public:
  BenchTimeClock() {
    bench_count_.origin_s = 36000;
    bench_count_.limit_s = std::numeric_limits<double>::infinity();
  }
  double now_s() override { return bench_count_.origin_s + bench_count_.s; }
  void spend_us(double us) override { bench_count_.s += us * 1e-6; }
};

void BM_BenchTimeRegisterAccess(benchmark::State& state) {
  BenchTimeClock clock;
  SimBench bench(SimSettings::defaults(), clock);
  const bool held = state.range(0) == 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(held ? bench.read_held_or_call(0x379) : bench.read(0x379));
  state.counters["accesses_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One conversion of the oscilloscope's converter on the bench's own clock, through the run-time
// as the page makes it: 17 writes and 8 reads.
void BM_BenchTimeConversion(benchmark::State& state) {
  BenchTimeClock clock;
  SimBench bench(SimSettings::defaults(), clock);
  BenchBackend backend;
  Screen screen;
  Runtime rt("ZEMOE001", screen, backend, bench);
  interface::Module m;
  interface::select_port(m, 0);
  for (auto _ : state) benchmark::DoNotOptimize(interface::read_converter(rt, m));
  state.counters["conversions_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One full gate (about a second of real time) an iteration.
void BM_FrequencyCounterGate(benchmark::State& state) {
  BenchBackend backend;
  Ports ports(backend);
  CountingPort port(ports.pick(state.range(0)));
  Screen screen;
  Runtime rt("ZEMOE001", screen, backend, port);
  float edges = 0;
  for (auto _ : state)
    edges += interface::count_edges_in_gate(rt, 0x379, 8).value_or(interface::Gate{}).edges;
  benchmark::DoNotOptimize(edges);
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(port.accesses), benchmark::Counter::kIsRate);
}

// The page's backend with the bench's own clock, as in the window: the run-time reads the
// time of each sample off the bench's count.
class BenchTimeBackend : public BenchBackend {
 public:
  explicit BenchTimeBackend(long polls) : BenchBackend(polls) {
    bench_count_.origin_s = 36000;
    bench_count_.limit_s = std::numeric_limits<double>::infinity();
  }
  double now_s() override { return bench_count_.origin_s + bench_count_.s; }
  void spend_us(double us) override { bench_count_.s += us * 1e-6; }
};

// The recorder page run by the real program: one key poll, one port read and one or two line
// segments a sample. Arguments 0-2 on the real clock; 3 the simulated bench on its own clock.
void BM_PulseRecorder(benchmark::State& state) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("voltwise-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::filesystem::path(VOLTWISE_SUITE_DIR) / "ZEMOBIN", dir / "ZEMOBIN",
                             std::filesystem::copy_options::overwrite_existing);
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  constexpr long kSamples = 200000;
  std::int64_t samples = 0;
  for (auto _ : state) {
    std::ofstream(dir / "ZEMOPATH.TXT") << " 2\n 12\n 0\n 0\n";
    Screen screen;
    try {
      if (state.range(0) == 3) {
        BenchTimeBackend backend(kSamples);
        SimBench bench(bench_settings(), backend);
        Runtime rt("ZEMOE001", screen, backend, bench);
        interface::run_module(rt);
      } else {
        BenchBackend backend(kSamples);
        Ports ports(backend);
        CountingPort port(ports.pick(state.range(0)));
        Runtime rt("ZEMOE001", screen, backend, port);
        interface::run_module(rt);
      }
    } catch (const ScriptEnded&) {
    }
    samples += kSamples;
  }
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(dir);
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}

// Arguments: 0 a free register, 1 the simulated bench, 2 one ioctl an access.
BENCHMARK(BM_BareRegisterAccess)->DenseRange(0, 2);
BENCHMARK(BM_BenchTimeRegisterAccess)->DenseRange(0, 1);
BENCHMARK(BM_BenchTimeConversion);
BENCHMARK(BM_FrequencyCounterGate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PulseRecorder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
