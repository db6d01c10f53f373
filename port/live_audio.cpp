#include "port/live_audio.h"

#include <algorithm>
#include <cmath>

namespace voltwise {

LiveAudio::LiveAudio(double rate, std::size_t block) : rate_(rate) {
  const auto blk = static_cast<std::int64_t>(std::min(std::max<std::size_t>(block, 1), kMaxBlock));
  max_behind_ = static_cast<std::int64_t>(rate * kMaxLatencyS);
  const auto margin = static_cast<std::int64_t>(rate * kMarginS);
  target_behind_ = std::min(blk + margin, max_behind_ - margin);
}

void LiveAudio::push(const float* samples, std::size_t n, std::size_t stride) {
  std::int64_t w = written_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < n; ++i, ++w) {
    float v = samples[i * stride];
    v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    const auto slot = static_cast<std::size_t>(w) & (kRing - 1);
    samples_[slot].store(v, std::memory_order_relaxed);
    levels_[slot].store(comparator_.step(v) ? 1 : 0, std::memory_order_relaxed);
    // Published every block, so a long delivery cannot run over the part being read.
    if ((i + 1) % kMaxBlock == 0) written_.store(w + 1, std::memory_order_release);
  }
  written_.store(w, std::memory_order_release);
}

void LiveAudio::anchor(double t_s, std::int64_t index) {
  anchored_ = true;
  starved_ = false;
  t0_ = t_s;
  i0_ = std::max<std::int64_t>(0, index);
}

std::int64_t LiveAudio::index_at(double t_s) {
  const std::int64_t w = written_.load(std::memory_order_acquire);
  if (w == 0) return -1;
  if (!anchored_) anchor(t_s, w - target_behind_);
  if (starved_ && w != starved_at_) {
    // Samples came after a gap: play on from the first of them, so that nothing is played twice
    // and no edge is made up.
    anchor(t_s, starved_at_);
  }
  std::int64_t i = i0_ + static_cast<std::int64_t>(std::floor((t_s - t0_) * rate_));
  if (i < w - max_behind_ || i < i0_) {
    // Too far behind (the device's clock runs fast, or the time went back): catch up.
    anchor(t_s, w - target_behind_);
    i = i0_;
  }
  if (i >= w) {
    // Nothing newer has come: hold the last level.
    starved_ = true;
    starved_at_ = w;
    i = w - 1;
  }
  return static_cast<std::int64_t>(static_cast<std::size_t>(i) & (kRing - 1));
}

float LiveAudio::value_at(double t_s) {
  const std::int64_t i = index_at(t_s);
  return i < 0 ? 0.0f : samples_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
}

bool LiveAudio::level_at(double t_s) {
  const std::int64_t i = index_at(t_s);
  return i >= 0 && levels_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed) != 0;
}

}  // namespace voltwise
