// What showing one frame costs the window: the sharp-bilinear scaling of the 640 x 350 picture to
// the window's picture size (done for every changed frame, whatever the renderer), and for the
// moving pages the whole of what the window does with a frame: the changed rectangles found,
// made and kept, on frames the real pages drew.
#include "common/display/picture_scaling.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/display/packed_palette.h"
#include "common/display/shown_picture.h"
#include "common/keys.h"
#include "common/program.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "diode/startup.h"
#include "interface/startup.h"
#include "port/sim.h"
#include "power/startup.h"

namespace voltwise {
namespace {

// A picture with no two neighbouring pixels alike: the most blending there can be.
std::vector<Colour> busy_picture() {
  std::vector<Colour> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<Colour>((i * 7 + i / 640) % 16);
  return pixels;
}

std::array<std::uint32_t, 16> grey_colours() {
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | (i * 0x111111u);
  return colours;
}

void BM_ScalePicture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<Colour> pixels = busy_picture();
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  for (auto _ : state) {
    scale_picture(pixels.data(), colours, out.data(), w, w, h);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
}
// The 1366 x 768 laptop's first window, its full screen, 1280 x 1024, full HD, 4K.
BENCHMARK(BM_ScalePicture)
    ->Args({896, 672})
    ->Args({1024, 768})
    ->Args({1280, 960})
    ->Args({1440, 1080})
    ->Args({2880, 2160})
    ->Unit(benchmark::kMicrosecond);

// Frame after frame at one size, as the window does: the scaler and its tables kept.
void BM_ScalerKept(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<Colour> pixels = busy_picture();
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  PictureScaler scaler(w, h);
  for (auto _ : state) {
    scaler.scale(pixels.data(), colours, out.data(), w, {0, 0, w, h});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScalerKept)->Args({896, 672})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

// A page as the suite draws them: texts and a box on black, a wave across most of the width.
void BM_ScalerKeptPage(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Screen screen;
  screen.set_colour(11);
  for (int row = 1; row <= 3; ++row) {
    screen.locate(row, 3);
    screen.print_text("ANALOGUE WAVEFORM VIA 378   DISPLAY RATE 4");
  }
  screen.draw_box({4, 26}, {634, 324}, 15);
  for (int x = 6; x < 632; ++x)
    screen.draw_line({x, static_cast<int>(175 + 120 * std::sin(x / 40.0))},
                     {x + 1, static_cast<int>(175 + 120 * std::sin((x + 1) / 40.0))}, 14);
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  PictureScaler scaler(w, h);
  for (auto _ : state) {
    scaler.scale(screen.pixels().data(), colours, out.data(), w, {0, 0, w, h});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScalerKeptPage)->Args({896, 672})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

// One frame of a moving page as the window makes it: two waves redrawn a little further on
// (the transformer's two traces), the changed rectangles found, and only what they reach scaled.
void BM_MovingWavesFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Screen screen;
  screen.draw_box({14, 27}, {194, 323}, 15);
  screen.draw_box({445, 27}, {626, 323}, 15);
  const std::array<std::uint32_t, 16> colours = grey_colours();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  PictureScaler scaler(w, h);
  std::vector<Colour> shown(screen.pixels().begin(), screen.pixels().end());
  double phase = 0;
  long made = 0;
  for (auto _ : state) {
    phase += 0.3;
    for (int base : {15, 446}) {
      int previous = 175;
      for (int i = 0; i < 179; ++i) {
        const int x = base + i, y = static_cast<int>(175 + 100 * std::sin(phase + i / 14.0));
        screen.draw_line({x, 42}, {x, 322}, 0);
        screen.draw_line({x - 1, previous}, {x, y}, 10);
        previous = y;
      }
    }
    // As the window does: each changed rectangle made, and copied into the picture as shown.
    const Colour* pixels = screen.pixels().data();
    for (const PixelRect& changed : changed_rects(shown.data(), pixels)) {
      for (int y = changed.y; y < changed.y + changed.h; ++y)
        std::copy_n(pixels + y * kScreenWidth + changed.x, changed.w,
                    shown.data() + y * kScreenWidth + changed.x);
      const PixelRect region = scaler.reach(changed);
      scaler.scale(pixels, colours,
                   out.data() + static_cast<std::ptrdiff_t>(region.y) * w + region.x, w, region);
      made += static_cast<long>(region.w) * region.h;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["pixels made"] =
      benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MovingWavesFrame)->Args({896, 672})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

// The pictures a page shows, one a sixtieth of a second of the bench's own clock, as the window
// would take them at its frames: the page runs on the simulated bench with nothing shown. Each is
// the whole screen, with its record of where it was drawn.
struct Frame {
  std::unique_ptr<Screen> screen;
};

class FrameTaker : public Backend {
 public:
  FrameTaker(std::deque<Key> keys, double warm_s, std::size_t wanted)
      : keys_(std::move(keys)), warm_s_(warm_s), wanted_(wanted) {
    bench_count_.origin_s = 36000;
    bench_count_.limit_s = std::numeric_limits<double>::infinity();
  }
  Key poll_key(const Screen& screen, bool) override {
    look(screen);
    quiet_polls().allow(64);
    if (keys_.empty()) return {};
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool key_waiting() override { return !keys_.empty(); }
  void pace(const Screen& screen) override {
    bench_count_.s = (std::floor(bench_count_.s * 60 + 1e-9) + 1) / 60;
    look(screen);
  }
  void service(const Screen& screen) override { look(screen); }
  void sleep_until_s(const Screen& screen, double t_s) override {
    bench_count_.s = std::max(bench_count_.s, t_s - bench_count_.origin_s);
    look(screen);
  }
  double now_s() override { return bench_count_.origin_s + bench_count_.s; }
  void spend_us(double us) override { bench_count_.s += us * 1e-6; }

  std::vector<Frame> frames;

 private:
  void look(const Screen& screen) {
    if (bench_count_.s < next_frame_s_) return;
    next_frame_s_ = (std::floor(bench_count_.s * 60 + 1e-9) + 1) / 60;
    if (bench_count_.s < warm_s_) return;
    frames.push_back({std::make_unique<Screen>(screen)});
    if (frames.size() >= wanted_) throw ScriptEnded{};
  }

  std::deque<Key> keys_;
  double warm_s_;
  std::size_t wanted_;
  double next_frame_s_ = 0;
};

struct Page {
  void (*run)(Runtime&);
  const char* program;
  const char* handoff;
  std::deque<Key> keys;
};

// Two seconds of a page's frames after its first second, taken once.
const std::vector<Frame>& page_frames(const char* name, const Page& page) {
  static std::map<std::string, std::vector<Frame>> taken;
  auto& frames = taken[name];
  if (!frames.empty()) return frames;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("voltwise-picture-scaling-" + std::to_string(::getpid()));
  const auto saved = std::filesystem::current_path();
  std::filesystem::create_directories(dir);
  for (const char* file : {"ZEMOBIN", "ZEMORES1", "ZEMORES2"})
    std::filesystem::copy_file(std::filesystem::path(VOLTWISE_SUITE_DIR) / file, dir / file,
                               std::filesystem::copy_options::overwrite_existing);
  std::ofstream(dir / "ZEMOPATH.TXT") << page.handoff;
  std::filesystem::current_path(dir);
  Screen screen;
  FrameTaker taker(page.keys, 1.0, 120);
  SimBench bench(SimSettings::defaults(), taker);
  try {
    Runtime rt(page.program, screen, taker, bench);
    page.run(rt);
  } catch (const ScriptEnded&) {
  }
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(dir);
  frames = std::move(taker.frames);
  return frames;
}

// What a display does with one frame: where it differs from the picture as shown, the output
// pixels that reaches, made, and the picture kept as shown (the window's surface presenter,
// without the display). The window looks where the screen says it was drawn; the browser's
// canvas compares the pixels it is given (Look::Pixels).
enum class Look { Screen, Pixels };
// Where the rectangles are made: in their places in the output, or side by side in the next of
// four staging areas of 128 rows below it, as the window's shared image takes them (the puts from
// there to their places are the X server's work).
enum class Into { Places, SideBySide };
constexpr int kStagingAreas = 4, kStagingRows = 128;
struct Made {
  long pixels = 0, rects = 0;
  int area = 0;
};
[[gnu::noinline]] void show_frame(ShownPicture& shown, PictureScaler& scaler, const Screen& screen,
                                  Look look, Into into, std::uint32_t* out, Made& made) {
  const Colour* pixels = screen.pixels().data();
  const int background = screen.background();
  const auto colours = packed_palette(background, kArgbLayout);
  if (look == Look::Screen)
    shown.compare(screen);
  else
    shown.compare(pixels, background);
  const int w = scaler.width();
  SideBySide staging(into == Into::SideBySide && !shown.whole() ? w : 0, kStagingRows);
  const int staging_y = scaler.height() + made.area * kStagingRows;
  for (const PixelRect& region : shown.reached(scaler)) {
    const auto place = staging.place(region.w, region.h);
    const int x = place ? place->first : region.x;
    const int y = place ? staging_y + place->second : region.y;
    scaler.scale(pixels, colours, out + static_cast<std::ptrdiff_t>(y) * w + x, w, region);
    made.pixels += static_cast<long>(region.w) * region.h;
    ++made.rects;
  }
  made.area = (made.area + 1) % kStagingAreas;
  if (look == Look::Screen)
    shown.keep(screen);
  else
    shown.keep(pixels, background);
}

// An iteration shows the page's frames one after the other, each drawn into the one screen (in
// the cache when it is shown, as the page has just drawn it); "frame" is the time a frame. The
// instructions a frame, which do not depend on the machine's load, are counted by
//   valgrind --tool=callgrind --toggle-collect='*show_frame*' build/bench/bench_picture_scaling
//     --benchmark_filter=BM_ShowScope/896 --benchmark_min_time=0
// over the frames shown (one fewer than taken).
// With a third argument of 1 the caches are emptied before each frame is drawn, as in the
// window, where the process sleeps between frames and others run: only the screen is in the cache
// when it is shown, not the copy or the output.
void run_frames(benchmark::State& state, const std::vector<Frame>& frames, Look look, Into into) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool cold = state.range(2) != 0;
  std::vector<std::uint64_t> elsewhere(cold ? std::size_t{8} << 20 : 0);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * (h + kStagingAreas * kStagingRows));
  PictureScaler scaler(w, h);
  ShownPicture shown;
  const auto screen = std::make_unique<Screen>();
  Made made;
  long shows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shown.forget();
    *screen = *frames[0].screen;
    Made first;
    show_frame(shown, scaler, *screen, look, into, out.data(), first);
    for (std::size_t i = 1; i < frames.size(); ++i) {
      for (std::size_t k = 0; k < elsewhere.size(); k += 8) elsewhere[k] += k;
      benchmark::ClobberMemory();
      *screen = *frames[i].screen;
      state.ResumeTiming();
      show_frame(shown, scaler, *screen, look, into, out.data(), made);
      state.PauseTiming();
      ++shows;
    }
    benchmark::DoNotOptimize(out.data());
    state.ResumeTiming();
  }
  const auto frames_shown = static_cast<double>(frames.size() - 1);
  state.counters["frame"] = benchmark::Counter(
      frames_shown, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["pixels made"] =
      benchmark::Counter(static_cast<double>(made.pixels) / static_cast<double>(shows));
  state.counters["rects"] =
      benchmark::Counter(static_cast<double>(made.rects) / static_cast<double>(shows));
}

const Page kTransformer{power::run_module, "ZEMOJ001", " 0\n 0\n 0\n 0\n", {Key::Enter}};
const Page kPulseRecorder{interface::run_module, "ZEMOE001", " 2\n 12\n 0\n 0\n", {}};
const Page kScope{interface::run_module, "ZEMOE001", " 3\n 13\n 0\n 0\n", {}};
const Page kConverterDemo{interface::run_module, "ZEMOE001", " 4\n 14\n 0\n 0\n", {}};
const Page kSimpleDiode{diode::run_module, "ZEMOF001", " 0\n 7\n 0\n 0\n", {}};

void show_page_frames(benchmark::State& state, const char* name, const Page& page,
                      Look look = Look::Screen, Into into = Into::Places) {
  const std::vector<Frame>& frames = page_frames(name, page);
  if (frames.empty()) {
    state.SkipWithError("the page drew no frames");
    return;
  }
  run_frames(state, frames, look, into);
}

void BM_ShowTransformer(benchmark::State& state) {
  show_page_frames(state, "transformer", kTransformer);
}
void BM_ShowPulseRecorder(benchmark::State& state) {
  show_page_frames(state, "pulse recorder", kPulseRecorder);
}
void BM_ShowScope(benchmark::State& state) { show_page_frames(state, "scope", kScope); }
// The window's shared image: each frame's rectangles made side by side.
void BM_ShowTransformerSideBySide(benchmark::State& state) {
  show_page_frames(state, "transformer", kTransformer, Look::Screen, Into::SideBySide);
}
void BM_ShowPulseRecorderSideBySide(benchmark::State& state) {
  show_page_frames(state, "pulse recorder", kPulseRecorder, Look::Screen, Into::SideBySide);
}
void BM_ShowScopeSideBySide(benchmark::State& state) {
  show_page_frames(state, "scope", kScope, Look::Screen, Into::SideBySide);
}
// The browser's canvas, which compares the whole picture each frame.
void BM_ShowTransformerCanvas(benchmark::State& state) {
  show_page_frames(state, "transformer", kTransformer, Look::Pixels);
}
void BM_ShowScopeCanvas(benchmark::State& state) {
  show_page_frames(state, "scope", kScope, Look::Pixels);
}
void BM_ShowConverterDemo(benchmark::State& state) {
  show_page_frames(state, "converter demo", kConverterDemo);
}
void BM_ShowSimpleDiode(benchmark::State& state) {
  show_page_frames(state, "simple diode", kSimpleDiode);
}
BENCHMARK(BM_ShowTransformer)
    ->Args({896, 672, 0})
    ->Args({1440, 1080, 0})
    ->Args({896, 672, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowPulseRecorder)
    ->Args({896, 672, 0})
    ->Args({896, 672, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowScope)->Args({896, 672, 0})->Args({896, 672, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowTransformerSideBySide)
    ->Args({896, 672, 0})
    ->Args({896, 672, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowPulseRecorderSideBySide)
    ->Args({896, 672, 0})
    ->Args({896, 672, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowScopeSideBySide)
    ->Args({896, 672, 0})
    ->Args({896, 672, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowConverterDemo)->Args({896, 672, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowSimpleDiode)->Args({896, 672, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowTransformerCanvas)
    ->Args({896, 672, 0})
    ->Args({896, 672, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowScopeCanvas)
    ->Args({896, 672, 0})
    ->Args({896, 672, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
