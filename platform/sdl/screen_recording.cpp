/*
 * Runs one recording at a time, from a toggle through the frames offered to it until it is
 * finished. Frame times are microseconds since start_, which is also the base of the time limit. A
 * recording ends by a second toggle, a recorder failure, the limit or destruction, and each ending
 * finishes the recorder.
 */
#include "platform/sdl/screen_recording.h"

#include <cstdio>
#include <filesystem>

#include "platform/sdl/pictures_folder.h"

namespace voltwise {

ScreenRecording::~ScreenRecording() {
  if (!recorder_.recording()) return;
  const std::string path = recorder_.path();
  if (auto finished = recorder_.finish(); !finished)
    std::fprintf(stderr, "%s\n", finished.error().c_str());
  else
    std::fprintf(stderr, "recording saved to %s\n", path.c_str());
}

std::optional<std::string> ScreenRecording::toggle(const Screen& screen, Clock::time_point now) {
  if (recorder_.recording()) {
    const std::string path = recorder_.path();
    const auto finished = recorder_.finish(screen);
    return finished ? "recording saved to " + path : finished.error();
  }
  const std::filesystem::path path = new_picture_path(".gif");
  if (auto started = recorder_.start(path.string()); !started) return started.error();
  // Set only once the recorder has started, so that the first picture, offered at 0, and later
  // frames share one origin.
  start_ = now;
  recorder_.offer(screen, 0);
  return std::nullopt;
}

std::optional<std::string> ScreenRecording::frame(const Screen& screen, Clock::time_point now) {
  if (!recorder_.recording()) return std::nullopt;
  recorder_.offer(screen,
                  std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count());
  // Checked before the time limit, so a failed recording is not reported as saved; an error from
  // finish takes precedence over the general note.
  if (recorder_.failed()) {
    const auto finished = recorder_.finish();
    return finished ? std::string("recording failed") : finished.error();
  }
  if (now - start_ < kLongest) return std::nullopt;
  const std::string path = recorder_.path();
  const auto finished = recorder_.finish(screen);
  return finished ? "recording stopped at 10 minutes, saved to " + path : finished.error();
}

std::optional<ScreenRecording::Clock::time_point> ScreenRecording::deadline() const {
  if (!recorder_.recording()) return std::nullopt;
  return start_ + kLongest;
}

}  // namespace voltwise
