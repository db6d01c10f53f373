// A live sound input as a signal source on a trailing clock (port/trailing.h). The platform's
// capture thread (or the browser's audio worklet) pushes samples as they arrive, with the time
// the block came; a sample's time is its count at the device's rate from an origin the arrivals
// give, steered slowly to follow them (the device's clock and the real one drift apart by a few
// parts in ten thousand). A read at the page's time gives the sample kTrailingLagS before it, so
// the signal plays at its own speed whatever the page's pauses, and a level holds until the next
// comparator change among the samples that have come (level_steady_until). When the samples
// stop coming the last level holds; when the page falls further behind than the ring holds, or
// the samples come later than the lag, the reader starts afresh at the newest and counts a gap.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "port/audio_signal.h"

namespace voltwise {

class LiveAudio : public AudioSignal {
 public:
  static constexpr std::size_t kRing = std::size_t{1} << 16;  // 340 ms at 192 kHz, 1.4 s at 48
  static constexpr std::size_t kMaxBlock = 4096;

  // rate: samples a second; block: the samples one delivery brings (at most kMaxBlock).
  LiveAudio(double rate, std::size_t block);

  // From the capture thread: n samples, `stride` apart (the first channel of interleaved ones);
  // the last of them came at arrived_s on the steady clock (steady_s()).
  void push(const float* samples, std::size_t n, std::size_t stride, double arrived_s);
  void push(const float* samples, std::size_t n) { push(samples, n, 1, steady_s()); }

  float value_at(double t_s) override;
  bool level_at(double t_s) override;
  double level_steady_until(double t_s) override;
  void follow(BusClock& clock) override { clock_ = &clock; }
  void restart() override;
  std::uint64_t gaps() const override { return gaps_; }
  double rate() const { return rate_; }
  // Samples pushed so far.
  std::int64_t received() const { return written_.load(std::memory_order_acquire); }
  // Seconds on the steady clock, the capture's time.
  static double steady_s();

 private:
  // The sample for page time t (-1 before anything arrived); `newest` is the count written.
  std::int64_t index_at(double t_s, std::int64_t& newest);
  // The steady clock's time of the sample `index`, by the origin as it stands at x_s.
  double origin_at(double x_s) const { return origin_s_ + slope_ * (x_s - origin_from_s_); }
  void refresh(double x_s);
  void anchor(double x_s, std::int64_t index);
  // True when the level changed more than once after sample `from` up to sample `to`.
  bool missed_edges(std::int64_t from, std::int64_t to) const;

  // Atomic so that a slot being written while read is well defined (plain moves on the machine).
  std::array<std::atomic<float>, kRing> samples_{};
  std::array<std::atomic<std::uint8_t>, kRing> levels_{};
  std::atomic<std::int64_t> written_{0};
  Comparator comparator_;  // the capture thread's

  // The earliest the arrivals put sample 0 since the reader last looked: the capture thread's.
  std::mutex arrivals_mutex_;
  double earliest_origin_s_ = 1e300;
  double newest_origin_s_ = 1e300;  // by the newest block

  const double rate_;
  const double block_s_;
  BusClock* clock_ = nullptr;
  // The reader's: page time less offset_s_ is steady time.
  double offset_s_ = 0;
  bool offset_known_ = false;
  double next_refresh_x_s_ = -1e300;
  bool anchored_ = false;
  double origin_s_ = 0, origin_from_s_ = 0, slope_ = 0;
  // The earliest origin the arrivals gave over the current steering window, and its end.
  double window_origin_s_ = 1e300;
  double window_end_x_s_ = 0;
  bool starved_ = false;
  bool holding_ = false;          // the last level stands in for samples not come yet
  std::int64_t last_index_ = -1;  // the sample the last read gave
  std::int64_t starved_at_ = 0;
  std::uint64_t gaps_ = 0;
};

}  // namespace voltwise
