#include "platform/web/sound_input.h"

#include <emscripten.h>

#include <algorithm>

namespace voltwise {

namespace {

// The page side is Module.voltwiseAudio (sound_input.js).
// clang-format off
EM_JS(void, js_audio_request, (const char* name), {
  Module.voltwiseAudio.request(UTF8ToString(name));
});
EM_JS(double, js_audio_rate, (), { return Module.voltwiseAudio.rate(); });
EM_JS(int, js_audio_take, (float* into, int max), { return Module.voltwiseAudio.take(into, max); });
EM_JS(double, js_audio_last_age, (), { return Module.voltwiseAudio.lastAge(); });
EM_JS(double, js_audio_dropped, (), { return Module.voltwiseAudio.dropped(); });
// clang-format on

}  // namespace

WebSoundInput::WebSoundInput(const std::string& name) : staging_(LiveAudio::kMaxBlock) {
  js_audio_request(name.c_str());
}

void WebSoundInput::take(double t_s) {
  if (last_take_s_ >= 0 && t_s >= last_take_s_ && t_s - last_take_s_ < kTakeEveryS) return;
  last_take_s_ = t_s;
  if (!live_) {
    const double rate = js_audio_rate();
    if (rate <= 0) return;  // not granted (yet)
    // The page hands its samples over when the program yields, about once a frame: blocks of
    // up to a frame's samples, placed by the audio clock's own time of each.
    live_ = std::make_unique<LiveAudio>(rate, static_cast<std::size_t>(rate / 40));
    if (clock_) live_->follow(*clock_);
  }
  for (;;) {
    const int n = js_audio_take(staging_.data(), static_cast<int>(staging_.size()));
    if (js_audio_dropped() > 0) live_->restart();  // the page kept no more: a gap
    if (n <= 0) break;
    live_->push(staging_.data(), static_cast<std::size_t>(n), 1,
                LiveAudio::steady_s() - js_audio_last_age());
    if (static_cast<std::size_t>(n) < staging_.size()) break;
  }
}

float WebSoundInput::value_at(double t_s) {
  take(t_s);
  return live_ ? live_->value_at(t_s) : 0.0f;
}

bool WebSoundInput::level_at(double t_s) {
  take(t_s);
  return live_ && live_->level_at(t_s);
}

double WebSoundInput::level_steady_until(double t_s) {
  take(t_s);
  // Until the page's next look at what came, at the most.
  return live_ ? std::min(live_->level_steady_until(t_s), t_s + kTakeEveryS) : t_s + kTakeEveryS;
}

void WebSoundInput::follow(BusClock& clock) {
  clock_ = &clock;
  if (live_) live_->follow(clock);
}

void WebSoundInput::restart() {
  if (live_) live_->restart();
}

std::uint64_t WebSoundInput::gaps() const { return live_ ? live_->gaps() : 0; }

Result<std::shared_ptr<AudioSignal>> open_web_sound_input(const std::string& name) {
  return std::shared_ptr<AudioSignal>(std::make_shared<WebSoundInput>(name));
}

}  // namespace voltwise
