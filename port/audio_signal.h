// A sound signal on the bench: a recording or a live sound input, read at bench time. The
// converter takes its value (full scale -1 to +1); an input line takes its level through a
// comparator at mid-scale with hysteresis.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "port/port.h"

namespace voltwise {

// The comparator on an input line goes high once the signal rises above +kComparatorHysteresis
// and low once it falls below -kComparatorHysteresis (2 % of full scale either side of
// mid-scale, about 2.5 converter codes), so noise on a slow edge gives one edge, not a burst.
inline constexpr float kComparatorHysteresis = 0.02f;

class Comparator {
 public:
  bool step(float v) {
    if (v > kComparatorHysteresis)
      high_ = true;
    else if (v < -kComparatorHysteresis)
      high_ = false;
    return high_;
  }
  bool high() const { return high_; }

 private:
  bool high_ = false;
};

class AudioSignal {
 public:
  virtual ~AudioSignal() = default;
  // The signal at time t (seconds of bench time), -1 to +1.
  virtual float value_at(double t_s) = 0;
  // The comparator's output at time t.
  virtual bool level_at(double t_s) = 0;
  // Until when (inclusive) level_at keeps the value it has at t; t itself when it cannot say.
  virtual double level_steady_until(double t_s) { return t_s; }
  // A live source reads the real clock's axis from the port's clock.
  virtual void follow(BusClock& /*clock*/) {}
  // The page's clock jumped: a live source starts afresh (a gap).
  virtual void restart() {}
  // Gaps in what the source gave (see Port::gaps).
  virtual std::uint64_t gaps() const { return 0; }
};

// The converter code of a signal value: -1 to +1 onto 0 to 255, silence 128.
inline int audio_code(float v) {
  const float c = 127.5f + 127.5f * v;
  if (!(c > 0.5f)) return 0;  // a value that is not a number reads 0 too
  if (c >= 254.5f) return 255;
  return static_cast<int>(c + 0.5f);
}

// Opens a live sound input by name (empty: the default one); the error line names the device
// and what is wrong. The platform that owns the sound device provides it.
using AudioOpener = std::function<Result<std::shared_ptr<AudioSignal>>(const std::string& name)>;

}  // namespace voltwise
