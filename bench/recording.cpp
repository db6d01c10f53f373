// What a recording costs: the same headless run of the transformer page (its waves move on
// every frame, so every frame is written) with and without --gif, at the default and the smallest
// size; the difference a frame is the recording's cost. And the screen's text of a full page, as
// --text and the browser's text alternative read it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/display/gif_recorder.h"
#include "common/display/screen_text.h"
#include "platform/headless/runner.h"

namespace voltwise {
namespace {

const std::string kTransformer =
    "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{RIGHT}{ENTER}{ENTER}";

struct Folder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "voltwise-bench-recording";
  Folder() {
    std::filesystem::create_directories(path);
    for (const char* name : {"ZEMOBIN", "ZEMORES1", "ZEMORES2"})
      std::filesystem::copy_file(std::filesystem::path(VOLTWISE_SUITE_DIR) / name, path / name,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

// Ten seconds of the page: 566 passes of 1/60 s and a 1 ms key poll.
void run_transformer(benchmark::State& state, const std::string& gif_size, bool record) {
  Folder folder;
  HeadlessOptions o;
  o.dir = folder.path.string();
  o.keys = kTransformer + "{IDLE 566}";
  o.program = "ZEMOMENU";
  if (record) {
    o.gif = (folder.path / "run.gif").string();
    o.gif_size = gif_size;
  }
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    std::ofstream(folder.path / "ZEMOPATH.TXT") << " 0\n 0\n 0\n 0\n";
    const HeadlessResult r = run_headless(o);
    if (r.exit_status != 0) state.SkipWithError(r.message.c_str());
    if (record) bytes = std::filesystem::file_size(o.gif);
  }
  // 25 frames a second of virtual time.
  state.counters["frames"] = benchmark::Counter(250 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  if (record) state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_TransformerTenSeconds(benchmark::State& state) { run_transformer(state, "", false); }
void BM_TransformerTenSecondsRecorded1280x960(benchmark::State& state) {
  run_transformer(state, "1280x960", true);
}
void BM_TransformerTenSecondsRecorded640x480(benchmark::State& state) {
  run_transformer(state, "640x480", true);
}
BENCHMARK(BM_TransformerTenSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformerTenSecondsRecorded1280x960)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformerTenSecondsRecorded640x480)->Unit(benchmark::kMillisecond);

void BM_ScreenTextOfTheZenerPage(benchmark::State& state) {
  Folder folder;
  std::ofstream(folder.path / "ZEMOPATH.TXT") << " 0\n 0\n 0\n 0\n";
  HeadlessOptions o;
  o.dir = folder.path.string();
  o.keys = "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}";
  o.program = "ZEMOMENU";
  const HeadlessResult r = run_headless(o);
  for (auto _ : state) benchmark::DoNotOptimize(screen_text_marked(*r.screen));
}
BENCHMARK(BM_ScreenTextOfTheZenerPage)->Unit(benchmark::kMicrosecond);

// F10 in the window: starting a recording writes the whole first frame at once; stopping writes
// the last one and closes the file. Both happen between two key polls.
void BM_StartAndStopRecordingOnTheMenu(benchmark::State& state) {
  Folder folder;
  std::ofstream(folder.path / "ZEMOPATH.TXT") << " 0\n 0\n 0\n 0\n";
  HeadlessOptions o;
  o.dir = folder.path.string();
  o.program = "ZEMOMENU";
  const HeadlessResult r = run_headless(o);
  const std::string path = (folder.path / "menu.gif").string();
  for (auto _ : state) {
    GifRecorder recorder;
    if (!recorder.start(path)) state.SkipWithError("cannot write");
    recorder.offer(*r.screen, 0);
    if (!recorder.finish(*r.screen)) state.SkipWithError("cannot finish");
  }
}
BENCHMARK(BM_StartAndStopRecordingOnTheMenu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
