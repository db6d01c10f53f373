// F10: an animated GIF of the picture as shown (gif_recorder.h), in the pictures folder, on the
// steady clock from its start. It stops by itself after the recorder's longest time, and a
// recording that cannot go on (a full disk) ends at once and says why.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/display/gif_recorder.h"

namespace voltwise {

class ScreenRecording {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kLongest = std::chrono::microseconds(GifRecorder::kLongestUs);

  ScreenRecording() = default;
  // A recording still running when the window closes is kept, and the terminal says where.
  ~ScreenRecording();
  ScreenRecording(const ScreenRecording&) = delete;
  ScreenRecording& operator=(const ScreenRecording&) = delete;

  bool recording() const { return recorder_.recording(); }
  // Starts a recording, or ends the one running: the note for the title, nothing once one began.
  std::optional<std::string> toggle(const Screen& screen, Clock::time_point now);
  // The screen as shown now; a note when the recording ended by itself.
  std::optional<std::string> frame(const Screen& screen, Clock::time_point now);
  // When the running recording stops by itself.
  std::optional<Clock::time_point> deadline() const;

 private:
  GifRecorder recorder_;
  Clock::time_point start_{};
};

}  // namespace voltwise
