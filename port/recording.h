// A recording as a signal source: the first channel of a sound file, held in memory and played
// at its own sample rate against bench time, looped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "port/audio_signal.h"

namespace voltwise {

class Recording : public AudioSignal {
 public:
  // Sample rates and channel counts a recording may have.
  static constexpr int kMinRate = 8000, kMaxRate = 192000, kMaxChannels = 2;
  // Longer recordings play their first this many samples (about six minutes at 48 kHz).
  static constexpr std::int64_t kMaxFrames = std::int64_t{1} << 24;

  // Any format libsndfile reads; the error line names the file and what is wrong.
  static Result<std::shared_ptr<Recording>> open(const std::string& path);
  Recording(std::vector<float> samples, double rate);

  float value_at(double t_s) override { return samples_[index_at(t_s)]; }
  bool level_at(double t_s) override { return levels_[index_at(t_s)] != 0; }
  double rate() const { return rate_; }
  std::size_t size() const { return samples_.size(); }

 private:
  std::size_t index_at(double t_s) const;

  std::vector<float> samples_;
  std::vector<std::uint8_t> levels_;  // the comparator's output at each sample, loop included
  double rate_;
};

}  // namespace voltwise
