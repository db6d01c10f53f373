// The hand-off file's write (unique temporary, flushed to disk, renamed) and read, port discovery
// on a /proc tree of three ports, and the menu's Enter on a topic whose program is not installed
// (hand-off write, notice page) and the key back to the menu.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/text_files.h"
#include "platform/headless/runner.h"
#include "port/ppdev.h"

namespace {

namespace fs = std::filesystem;

// A scratch copy of the suite folder, made once.
const fs::path& scratch() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("voltwise-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(VOLTWISE_SUITE_DIR))
      if (e.is_regular_file() && e.path().filename().string().rfind("ZEMO", 0) == 0)
        fs::copy_file(e.path(), d / e.path().filename(), fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

void BM_HandoffWrite(benchmark::State& state) {
  fs::current_path(scratch());
  for (auto _ : state) {
    voltwise::TextFiles f;
    f.open_text_file("ZEMOPATH.TXT", voltwise::FileMode::Write);
    for (const char* item : {" 2", " 9", " 0", " 0"}) f.write_line(item);
    f.close_files();
  }
}
BENCHMARK(BM_HandoffWrite)->Unit(benchmark::kMicrosecond);

void BM_HandoffRead(benchmark::State& state) {
  fs::current_path(scratch());
  for (auto _ : state) {
    voltwise::TextFiles f;
    f.open_text_file("ZEMOPATH.TXT", voltwise::FileMode::Read);
    for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(f.read_item());
    f.close_files();
  }
}
BENCHMARK(BM_HandoffRead)->Unit(benchmark::kMicrosecond);

void BM_PpdevDiscovery(benchmark::State& state) {
  const fs::path root = scratch() / "parport";
  for (int n = 0; n < 3; ++n) {
    fs::create_directories(root / ("parport" + std::to_string(n)));
    std::ofstream(root / ("parport" + std::to_string(n)) / "base-addr") << 888 - 256 * n << "\t0\n";
  }
  fs::create_directories(root / "default");
  for (auto _ : state) benchmark::DoNotOptimize(voltwise::discover_ppdev_ports(root.string()));
}
BENCHMARK(BM_PpdevDiscovery)->Unit(benchmark::kMicrosecond);

void run_menu(benchmark::State& state, const char* keys) {
  voltwise::HeadlessOptions o;
  o.dir = scratch().string();
  o.program = "ZEMOMENU";
  o.keys = keys;
  o.program_folders = std::vector<std::string>{};
  for (auto _ : state) {
    std::ofstream(scratch() / "ZEMOPATH.TXT") << " 0\n 0\n 0\n 0\n";
    const auto r = voltwise::run_headless(o);
    if (r.exit_status != 0) state.SkipWithError(r.message.c_str());
  }
}
// The menu drawn, then (with Enter) the hand-off write and the notice page, then (with a key)
// the menu again: the differences are the latencies of those two keys.
void BM_MenuOnly(benchmark::State& state) { run_menu(state, ""); }
void BM_MenuEnterToNotice(benchmark::State& state) { run_menu(state, "{ENTER}"); }
void BM_MenuEnterNoticeAndBack(benchmark::State& state) { run_menu(state, "{ENTER}x"); }
BENCHMARK(BM_MenuOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuEnterToNotice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuEnterNoticeAndBack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
