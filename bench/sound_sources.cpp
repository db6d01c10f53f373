// What a sound source costs a register read: the status register with input 0 on a recording and
// on a live input (its ring buffer fed as a capture thread would), and the converter read with a
// recording on its input, against the bench's own square wave and sine. Bench time advances 1 us
// a read, as at the default access time.
#include <benchmark/benchmark.h>

#include <vector>

#include "port/live_audio.h"
#include "port/recording.h"
#include "port/sim.h"

namespace voltwise {
namespace {

struct StepClock : BusClock {
  double now_s() override { return t; }
  void spend_us(double us) override { t += us / 1e6; }
  double t = 36000;
};

std::shared_ptr<Recording> tone() {
  std::vector<float> samples(48000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = (i / 55) % 2 ? 0.8f : -0.8f;  // about 436 Hz
  return std::make_shared<Recording>(std::move(samples), 48000);
}

SimSettings with(const std::string& text, std::shared_ptr<AudioSignal> signal = {}) {
  SimSettings s = SimSettings::defaults();
  (void)s.apply(text);
  s.inputs[0].signal = signal;
  s.adc.signal = signal;
  return s;
}

void read_status(benchmark::State& state, SimSettings settings, LiveAudio* live = nullptr) {
  StepClock clock;
  SimBench bench(std::move(settings), clock);
  std::vector<float> block(480, 0.5f);
  long reads = 0;
  for (auto _ : state) {
    // A live input gets a 10 ms block every 10000 reads (10 ms of bench time).
    if (live && ++reads % 10000 == 0) live->push(block.data(), block.size());
    benchmark::DoNotOptimize(bench.read(0x379));
  }
}

void BM_StatusSquare(benchmark::State& state) { read_status(state, with("in0=square:440")); }
void BM_StatusRecording(benchmark::State& state) {
  read_status(state, with("in0=file:x,adc=file:x", tone()));
}
void BM_StatusLive(benchmark::State& state) {
  auto live = std::make_shared<LiveAudio>(48000, 480);
  std::vector<float> block(4800, 0.5f);
  live->push(block.data(), block.size());
  read_status(state, with("in0=audio,adc=audio", live), live.get());
}

// One conversion as the oscilloscope clocks it: 17 writes and 8 reads.
void convert(benchmark::State& state, SimSettings settings) {
  StepClock clock;
  SimBench bench(std::move(settings), clock);
  for (auto _ : state) {
    bench.write(0x378, 2);
    int v = 0;
    for (int i = 0; i < 8; ++i) {
      bench.write(0x378, 1);
      v = v * 2 + ((bench.read(0x379) & 16) ? 1 : 0);
      bench.write(0x378, 0);
    }
    benchmark::DoNotOptimize(v);
  }
}
void BM_ConvertSine(benchmark::State& state) { convert(state, with("adc=sine:50")); }
void BM_ConvertRecording(benchmark::State& state) {
  convert(state, with("in0=file:x,adc=file:x", tone()));
}

BENCHMARK(BM_StatusSquare);
BENCHMARK(BM_StatusRecording);
BENCHMARK(BM_StatusLive);
BENCHMARK(BM_ConvertSine);
BENCHMARK(BM_ConvertRecording);

}  // namespace
}  // namespace voltwise

BENCHMARK_MAIN();
