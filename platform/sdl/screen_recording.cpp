#include "platform/sdl/screen_recording.h"

#include <cstdio>
#include <filesystem>

#include "platform/sdl/pictures_folder.h"

namespace voltwise {

ScreenRecording::~ScreenRecording() {
  if (!recorder_.recording()) return;
  const std::string path = recorder_.path();
  if (auto e = recorder_.finish())
    std::fprintf(stderr, "%s\n", e->c_str());
  else
    std::fprintf(stderr, "recording saved to %s\n", path.c_str());
}

std::optional<std::string> ScreenRecording::toggle(const Screen& screen, Clock::time_point now) {
  if (recorder_.recording()) {
    const std::string path = recorder_.path();
    const auto e = recorder_.finish(screen);
    return e ? *e : "recording saved to " + path;
  }
  const std::filesystem::path path = new_picture_path(".gif");
  if (auto e = recorder_.start(path.string())) return e;
  start_ = now;
  recorder_.offer(screen, 0);
  return std::nullopt;
}

std::optional<std::string> ScreenRecording::frame(const Screen& screen, Clock::time_point now) {
  if (!recorder_.recording()) return std::nullopt;
  recorder_.offer(screen,
                  std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count());
  if (recorder_.failed()) return recorder_.finish().value_or("recording failed");
  if (now - start_ < kLongest) return std::nullopt;
  const std::string path = recorder_.path();
  const auto e = recorder_.finish(screen);
  return e ? *e : "recording stopped at 10 minutes, saved to " + path;
}

std::optional<ScreenRecording::Clock::time_point> ScreenRecording::deadline() const {
  if (!recorder_.recording()) return std::nullopt;
  return start_ + kLongest;
}

}  // namespace voltwise
