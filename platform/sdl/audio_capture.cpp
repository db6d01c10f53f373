#include "platform/sdl/audio_capture.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "common/handle.h"
#include "port/device_text.h"
#include "port/live_audio.h"
#include "port/recording.h"

namespace voltwise {

namespace {

class SdlCapture : public LiveAudio {
 public:
  SdlCapture(double rate, std::size_t block) : LiveAudio(rate, block) {}
  ~SdlCapture() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlCapture(const SdlCapture&) = delete;
  SdlCapture& operator=(const SdlCapture&) = delete;

  static void SDLCALL deliver(void* self, Uint8* stream, int len) {
    auto* capture = static_cast<SdlCapture*>(self);
    capture->push(reinterpret_cast<const float*>(stream),
                  static_cast<std::size_t>(len) / sizeof(float));
  }

  SDL_AudioDeviceID device_ = 0;
};

// A name in a message: the user's own or one the sound system reports, which a device gave it.
std::string quoted(const std::string& s) { return "\"" + device_text(s) + "\""; }

// The rate a device gives of itself, or 0 when it does not say.
int own_rate(const std::string& name, int index) {
  SDL_AudioSpec spec{};
  if (name.empty()) {
    char* default_name = nullptr;
    if (SDL_GetDefaultAudioInfo(&default_name, &spec, 1) != 0) return 0;
    SDL_free(default_name);
  } else if (SDL_GetAudioDeviceSpec(index, 1, &spec) != 0) {
    return 0;
  }
  return spec.freq;
}

}  // namespace

Result<std::shared_ptr<AudioSignal>> open_sdl_capture(const std::string& name) {
  const std::string device =
      name.empty() ? "the default sound input" : "sound input " + quoted(name);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return fail(device + ": no sound system (" + SDL_GetError() + ")");
  ScopeGuard quit([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string through = std::string(" (sound driver ") + (driver ? driver : "none") + ")";
  const int count = SDL_GetNumAudioDevices(1);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    if (const char* n = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(n);
  int index = -1;
  if (!name.empty()) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + quoted(n);
      return fail(device + " not found" + through + "; " +
                  (names.empty() ? std::string("there is no sound input")
                                 : "the sound inputs are: " + list));
    }
    index = static_cast<int>(it - names.begin());
  } else if (count == 0) {
    return fail("no sound input found" + through);
  }
  // The device's own rate where it tells it (SDL converts any other), else 48 kHz.
  int rate = own_rate(name, index);
  if (rate < Recording::kMinRate || rate > Recording::kMaxRate) rate = 48000;
  // Blocks of 10 ms, so that a sample waits at most about 20 ms before it is read.
  const int block = std::max(64, rate / 100);
  auto capture = std::make_shared<SdlCapture>(rate, static_cast<std::size_t>(block));
  quit.dismiss();  // the capture quits the sound system when it goes, opened or not
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(block);
  want.callback = &SdlCapture::deliver;
  want.userdata = capture.get();
  capture->device_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 1, &want, &have, 0);
  if (capture->device_ == 0)
    return fail(device + ": cannot be opened" + through + ": " + SDL_GetError());
  SDL_PauseAudioDevice(capture->device_, 0);
  return std::shared_ptr<AudioSignal>(std::move(capture));
}

}  // namespace voltwise
