// What a moving page's own work costs, apart from showing it: the real program runs one page on
// the simulated bench for a stretch of the bench's time (each register access spends its
// microsecond, each pass waits for its sixtieth of a second), as it does in the window, but
// with nothing shown and no rest. `core_%` is the processor time this takes over the bench time
// covered: the part of the page's cost in the window that is the page's own (drawing, reading
// the port, keeping what it measured). The bench's time moves only with the page's accesses and
// passes, so a run does the same work whatever the machine: it also suits an instruction count
// of the measured stretch alone (one iteration):
//   valgrind --tool=callgrind --instr-atstart=no build/bench/bench_page_loops
//     --benchmark_filter=BM_Scope --benchmark_min_time=0
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "common/keys.h"
#include "common/program.h"
#include "common/runtime.h"
#include "diode/startup.h"
#include "interface/startup.h"
#include "port/sim.h"
#include "power/startup.h"

namespace voltwise {
namespace {

double process_cpu_s() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The bench's own clock and nothing else: time passes only as the page spends it. A few keys
// reach the page at its first polls (the way to its page); the run ends when `run_s` of bench
// time has passed after them.
class BenchClockBackend : public Backend {
 public:
  BenchClockBackend(std::deque<Key> keys, double warm_s, double run_s)
      : keys_(std::move(keys)), warm_s_(warm_s), run_s_(run_s) {
    bench_count_.origin_s = 36000;
    bench_count_.limit_s = std::numeric_limits<double>::infinity();
  }
  Key poll_key(const Screen&, bool) override {
    check_end();
    // No key can come before the next look: let the page's busy polls pass without a call.
    quiet_polls().allow(64);
    if (keys_.empty()) return {};
    const Key key = keys_.front();
    keys_.pop_front();
    if (keys_.empty()) warm_until_s_ = bench_count_.s + warm_s_;
    return key;
  }
  bool key_waiting() override { return !keys_.empty(); }
  void pace(const Screen&) override {
    bench_count_.s = (std::floor(bench_count_.s * 60 + 1e-9) + 1) / 60;
    check_end();
  }
  void service(const Screen&) override { check_end(); }
  void sleep_until_s(const Screen&, double t_s) override {
    bench_count_.s = std::max(bench_count_.s, t_s - bench_count_.origin_s);
    check_end();
  }
  double now_s() override { return bench_count_.origin_s + bench_count_.s; }
  void spend_us(double us) override { bench_count_.s += us * 1e-6; }

  // Bench seconds and processor seconds from the last key to the end.
  double bench_s() const { return bench_count_.s - started_bench_s_; }
  double cpu_s() const { return ended_cpu_s_ - started_cpu_s_; }

 private:
  void check_end() {
    if (!keys_.empty()) return;
    if (warm_until_s_ < 0) warm_until_s_ = bench_count_.s + warm_s_;
    if (!started_ && bench_count_.s >= warm_until_s_) {
      started_bench_s_ = bench_count_.s;
      started_cpu_s_ = process_cpu_s();
      started_ = true;
      CALLGRIND_START_INSTRUMENTATION;
    }
    if (!started_ || bench_count_.s - started_bench_s_ < run_s_) return;
    CALLGRIND_STOP_INSTRUMENTATION;
    ended_cpu_s_ = process_cpu_s();
    throw ScriptEnded{};
  }

  std::deque<Key> keys_;
  double warm_s_, run_s_;
  double warm_until_s_ = -1;
  bool started_ = false;
  double started_bench_s_ = 0, started_cpu_s_ = 0, ended_cpu_s_ = 0;
};

struct Page {
  void (*run)(Runtime&);
  const char* program;
  const char* handoff;
  std::deque<Key> keys;
};

// A folder with the data files and the hand-off file, made the working folder for the run.
class RunFolder {
 public:
  explicit RunFolder(const char* handoff)
      : dir_(std::filesystem::temp_directory_path() /
             ("voltwise-page-loops-" + std::to_string(::getpid()))),
        saved_(std::filesystem::current_path()) {
    std::filesystem::create_directories(dir_);
    for (const char* name : {"ZEMOBIN", "ZEMORES1", "ZEMORES2"})
      std::filesystem::copy_file(std::filesystem::path(VOLTWISE_SUITE_DIR) / name, dir_ / name,
                                 std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir_ / "ZEMOPATH.TXT") << handoff;
    std::filesystem::current_path(dir_);
  }
  ~RunFolder() {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

 private:
  std::filesystem::path dir_, saved_;
};

constexpr double kWarmS = 1.0, kRunS = 0.25;  // bench time an iteration

void run_page(benchmark::State& state, const Page& page) {
  RunFolder folder(page.handoff);
  double bench_s = 0, cpu_s = 0;
  for (auto _ : state) {
    Screen screen;
    BenchClockBackend backend(page.keys, kWarmS, kRunS);
    SimBench bench(SimSettings::defaults(), backend);
    try {
      Runtime rt(page.program, screen, backend, bench);
      page.run(rt);
    } catch (const ScriptEnded&) {
    }
    bench_s += backend.bench_s();
    cpu_s += backend.cpu_s();
  }
  state.counters["core_%"] = bench_s > 0 ? 100 * cpu_s / bench_s : 0;
}

const Page kPulseRecorder{interface::run_module, "ZEMOE001", " 2\n 12\n 0\n 0\n", {}};
const Page kScope{interface::run_module, "ZEMOE001", " 3\n 13\n 0\n 0\n", {}};
const Page kConverterDemo{interface::run_module, "ZEMOE001", " 4\n 14\n 0\n 0\n", {}};
const Page kLogicDemo{interface::run_module, "ZEMOE001", " 5\n 15\n 0\n 0\n", {}};
const Page kTransformer{power::run_module, "ZEMOJ001", " 0\n 0\n 0\n 0\n", {Key::Enter}};
const Page kSimpleDiode{diode::run_module, "ZEMOF001", " 0\n 7\n 0\n 0\n", {}};
const Page kLed{diode::run_module, "ZEMOF001", " 1\n 8\n 0\n 0\n", {}};

void BM_PulseRecorder(benchmark::State& state) { run_page(state, kPulseRecorder); }
void BM_Scope(benchmark::State& state) { run_page(state, kScope); }
void BM_ConverterDemo(benchmark::State& state) { run_page(state, kConverterDemo); }
void BM_LogicDemo(benchmark::State& state) { run_page(state, kLogicDemo); }
void BM_Transformer(benchmark::State& state) { run_page(state, kTransformer); }
void BM_SimpleDiode(benchmark::State& state) { run_page(state, kSimpleDiode); }
void BM_Led(benchmark::State& state) { run_page(state, kLed); }

BENCHMARK(BM_PulseRecorder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConverterDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogicDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transformer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleDiode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Led)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
