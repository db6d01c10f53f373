// A live sound input as a signal source. The platform's capture thread (or the browser's audio
// worklet) pushes samples as they arrive; the bench reads them back against its clock a little
// behind the newest sample, so the signal plays at its true speed in spite of arriving in
// blocks. When the capture falls behind, the last level is held (the reader never waits) and
// play goes on from the next sample that comes; a reader left more than kMaxLatencyS behind
// skips ahead.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "port/audio_signal.h"

namespace voltwise {

class LiveAudio : public AudioSignal {
 public:
  // The most a sample waits between arriving and being read.
  static constexpr double kMaxLatencyS = 0.050;
  // How far behind the newest sample the reader starts: one block plus this margin.
  static constexpr double kMarginS = 0.010;
  static constexpr std::size_t kRing = std::size_t{1} << 15;  // 170 ms at 192 kHz
  static constexpr std::size_t kMaxBlock = 4096;

  // rate: samples a second; block: the samples one delivery brings (at most kMaxBlock).
  LiveAudio(double rate, std::size_t block);

  // From the capture thread: n samples, `stride` apart (the first channel of interleaved ones).
  void push(const float* samples, std::size_t n, std::size_t stride = 1);

  float value_at(double t_s) override;
  bool level_at(double t_s) override;
  double rate() const { return rate_; }
  // Samples pushed so far.
  std::int64_t received() const { return written_.load(std::memory_order_acquire); }

 private:
  // The ring index of the sample for time t, or -1 before anything arrived.
  std::int64_t index_at(double t_s);
  void anchor(double t_s, std::int64_t index);

  // Atomic so that a slot being written while read is well defined (plain moves on the machine).
  std::array<std::atomic<float>, kRing> samples_{};
  std::array<std::atomic<std::uint8_t>, kRing> levels_{};
  std::atomic<std::int64_t> written_{0};
  Comparator comparator_;  // the capture thread's

  const double rate_;
  std::int64_t target_behind_, max_behind_;
  // The reader's: the sample at t0 is i0 and the index runs with the bench clock from there.
  bool anchored_ = false;
  bool starved_ = false;
  std::int64_t starved_at_ = 0;
  double t0_ = 0;
  std::int64_t i0_ = 0;
};

}  // namespace voltwise
