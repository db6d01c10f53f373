// The browser's sound input as a live signal source of the bench. The page asks for the
// microphone at the user's first key or tap (sound_input.js); until it is granted, and for good
// if it is refused, the source reads silence. The samples the page's audio worklet collected are
// taken in every few milliseconds of the page's time, from the reads themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "port/audio_signal.h"
#include "port/live_audio.h"

namespace voltwise {

class WebSoundInput : public AudioSignal {
 public:
  // name: a sound input's label as the browser gives it, or empty for the default one.
  explicit WebSoundInput(const std::string& name);

  float value_at(double t_s) override;
  bool level_at(double t_s) override;
  double level_steady_until(double t_s) override;
  void follow(BusClock& clock) override;
  void restart() override;
  std::uint64_t gaps() const override;

 private:
  // Takes in what the page has collected, at most every kTakeEveryS of bus time.
  void take(double t_s);
  static constexpr double kTakeEveryS = 0.002;

  std::unique_ptr<LiveAudio> live_;
  BusClock* clock_ = nullptr;
  std::vector<float> staging_;
  double last_take_s_ = -1;
};

// The AudioOpener of the browser.
Result<std::shared_ptr<AudioSignal>> open_web_sound_input(const std::string& name);

}  // namespace voltwise
