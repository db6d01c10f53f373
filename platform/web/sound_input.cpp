#include "platform/web/sound_input.h"

#include <emscripten.h>

namespace voltwise {

namespace {

// The page side is Module.voltwiseAudio (sound_input.js).
// clang-format off
EM_JS(void, js_audio_request, (const char* name), {
  Module.voltwiseAudio.request(UTF8ToString(name));
});
EM_JS(double, js_audio_rate, (), { return Module.voltwiseAudio.rate(); });
EM_JS(int, js_audio_take, (float* into, int max), { return Module.voltwiseAudio.take(into, max); });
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
    // The page hands its samples over when the program yields, about once a frame, and the bus
    // time may run up to a frame ahead of the wall clock: the reader keeps 25 ms of margin.
    live_ = std::make_unique<LiveAudio>(rate, static_cast<std::size_t>(rate / 40));
  }
  for (;;) {
    const int n = js_audio_take(staging_.data(), static_cast<int>(staging_.size()));
    if (n <= 0) break;
    live_->push(staging_.data(), static_cast<std::size_t>(n));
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

std::shared_ptr<AudioSignal> open_web_sound_input(const std::string& name, std::string&) {
  return std::make_shared<WebSoundInput>(name);
}

}  // namespace voltwise
