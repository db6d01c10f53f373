#include "port/live_audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "port/trailing.h"

namespace voltwise {

namespace {
// The origin is looked at again after this much of the page's time.
constexpr double kRefreshS = 0.005;
// The earliest origin the arrivals give over this long steers it: a block comes late, never early.
constexpr double kSteerWindowS = 1.0;
// The origin moves towards that over this long, but never faster than kMaxSlope (a device's
// clock against the real one: parts in a hundred thousand; faster would change a 440 Hz reading
// by more than a tenth of a hertz).
constexpr double kSteerS = 8.0;
constexpr double kMaxSlope = 2e-4;
// A reader that finds no sample for its time holds the last level; past this, the samples are
// later than the lag allows, and the reader starts afresh once they come.
constexpr double kStarvedS = kTrailingLagS / 2;
// How long a level is taken to hold while no sample comes.
constexpr double kStarvedHoldS = 0.001;
constexpr double kFar = 1e300;
// The real clock and the steady one apart by more than this than before: the real one was set.
constexpr double kOffsetStepS = 0.005;
}  // namespace

double LiveAudio::steady_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

LiveAudio::LiveAudio(double rate, std::size_t block)
    : rate_(rate),
      block_s_(static_cast<double>(std::min(std::max<std::size_t>(block, 1), kMaxBlock)) / rate) {}

void LiveAudio::push(const float* samples, std::size_t n, std::size_t stride, double arrived_s) {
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
  // Sample w - 1 came at arrived_s: sample 0 stands at most that far before it.
  const double origin_s = arrived_s - static_cast<double>(w - 1) / rate_;
  std::lock_guard lock(arrivals_mutex_);
  earliest_origin_s_ = std::min(earliest_origin_s_, origin_s);
  newest_origin_s_ = origin_s;
}

void LiveAudio::anchor(double x_s, std::int64_t index) {
  // Sample `index` stands at x_s - lag from now on.
  origin_s_ = x_s - kTrailingLagS - static_cast<double>(index) / rate_;
  origin_from_s_ = x_s;
  slope_ = 0;
  anchored_ = true;
  starved_ = false;
}

void LiveAudio::refresh(double x_s) {
  double earliest = kFar, newest = kFar;
  {
    std::lock_guard lock(arrivals_mutex_);
    std::swap(earliest, earliest_origin_s_);
    newest = newest_origin_s_;
  }
  window_origin_s_ = std::min(window_origin_s_, earliest);
  if (!anchored_ && std::min(window_origin_s_, newest) < kFar) {
    origin_s_ = window_origin_s_ < kFar ? window_origin_s_ : newest;
    origin_from_s_ = x_s;
    slope_ = 0;
    anchored_ = true;
    window_end_x_s_ = x_s + kSteerWindowS;
  } else if (anchored_ && x_s >= window_end_x_s_) {
    if (window_origin_s_ < kFar) {
      const double error_s = window_origin_s_ - origin_at(x_s);
      origin_s_ = origin_at(x_s);
      origin_from_s_ = x_s;
      slope_ = std::clamp(error_s / kSteerS, -kMaxSlope, kMaxSlope);
    }
    window_origin_s_ = kFar;
    window_end_x_s_ = x_s + kSteerWindowS;
  }
  next_refresh_x_s_ = x_s + kRefreshS;
}

void LiveAudio::restart() {
  // The page's clock jumped to the real one: the samples are placed afresh by their arrivals.
  anchored_ = false;
  starved_ = false;
  window_origin_s_ = kFar;
  next_refresh_x_s_ = -kFar;
  ++gaps_;
}

std::int64_t LiveAudio::index_at(double t_s, std::int64_t& newest) {
  const std::int64_t w = newest = written_.load(std::memory_order_acquire);
  if (w == 0) return -1;
  double x_s = t_s - offset_s_;
  if (x_s >= next_refresh_x_s_ || x_s < next_refresh_x_s_ - 2 * kRefreshS) {
    if (clock_) {
      // The two clocks tick together; what they give differs by their resolution, which would
      // shake the samples' times. Only a step of the real clock moves the offset.
      const double offset_s = clock_->real_now_s() - steady_s();
      if (!offset_known_ || std::fabs(offset_s - offset_s_) > kOffsetStepS) {
        offset_s_ = offset_s;
        offset_known_ = true;
      }
      x_s = t_s - offset_s_;
    }
    refresh(x_s);
  }
  if (!anchored_) return -1;
  const auto lag_samples = static_cast<std::int64_t>(kTrailingLagS * rate_);
  if (starved_) {
    if (w == starved_at_) return w - 1;
    // Samples came after a wait longer than the lag: play on from the first of them (nothing
    // is played twice, no edge is made up), a lag behind the newest at most.
    anchor(x_s, std::max(starved_at_, w - lag_samples));
    holding_ = false;
  }
  auto i = static_cast<std::int64_t>(std::floor((x_s - kTrailingLagS - origin_at(x_s)) * rate_));
  if (i >= w) {
    // The sample is later than the lag allows: the last level holds meanwhile, and whatever it
    // hides is a gap (once a wait).
    if (!holding_) ++gaps_;
    holding_ = true;
    if (static_cast<double>(i - w) >= kStarvedS * rate_) {
      starved_ = true;
      starved_at_ = w;
    }
    return w - 1;
  }
  holding_ = false;
  if (i < 0) return -1;  // the first samples are not a lag old yet
  if (i > last_index_ + 1 && last_index_ >= 0 && missed_edges(last_index_, i)) ++gaps_;
  last_index_ = i;
  const auto keep =
      static_cast<std::int64_t>(kRing) - static_cast<std::int64_t>(2 * block_s_ * rate_ + 1);
  if (i < w - keep) {
    // Further behind than the ring holds: afresh from the newest.
    i = std::max<std::int64_t>(0, w - lag_samples);
    anchor(x_s, i);
    ++gaps_;
    last_index_ = i;
  }
  return i;
}

bool LiveAudio::missed_edges(std::int64_t from, std::int64_t to) const {
  // The page's clock moved on past samples it never read (the backend moved the clock on after
  // a rest, say): unseen if the level changed more than once among them.
  if (to - from > static_cast<std::int64_t>(kRing / 2)) return true;
  int changes = 0;
  auto level = [&](std::int64_t k) {
    return levels_[static_cast<std::size_t>(k) & (kRing - 1)].load(std::memory_order_relaxed);
  };
  for (std::int64_t k = from + 1; k <= to && changes < 2; ++k) changes += level(k) != level(k - 1);
  return changes >= 2;
}

float LiveAudio::value_at(double t_s) {
  std::int64_t w = 0;
  const std::int64_t i = index_at(t_s, w);
  return i < 0
             ? 0.0f
             : samples_[static_cast<std::size_t>(i) & (kRing - 1)].load(std::memory_order_relaxed);
}

bool LiveAudio::level_at(double t_s) {
  std::int64_t w = 0;
  const std::int64_t i = index_at(t_s, w);
  return i >= 0 &&
         levels_[static_cast<std::size_t>(i) & (kRing - 1)].load(std::memory_order_relaxed) != 0;
}

double LiveAudio::level_steady_until(double t_s) {
  std::int64_t w = 0;
  const std::int64_t i = index_at(t_s, w);
  if (i < 0 || starved_) return t_s + kStarvedHoldS;
  const std::uint8_t level =
      levels_[static_cast<std::size_t>(i) & (kRing - 1)].load(std::memory_order_relaxed);
  std::int64_t j = i + 1;
  while (j < w && levels_[static_cast<std::size_t>(j) & (kRing - 1)].load(
                      std::memory_order_relaxed) == level)
    ++j;
  // Sample j is read from x - lag - origin_at(x) = j / rate on; nothing before changes the level.
  const double from_x_s =
      (kTrailingLagS + static_cast<double>(j) / rate_ + origin_s_ - slope_ * origin_from_s_) /
      (1 - slope_);
  return std::max(t_s,
                  std::nextafter(from_x_s + offset_s_, -std::numeric_limits<double>::infinity()));
}

}  // namespace voltwise
