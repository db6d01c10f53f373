// What a headless run writes besides its shots: an animated GIF of the whole run (--gif) on the
// virtual clock, and the screen's text at {TEXT path} and at the end (--text).
#pragma once

#include <optional>
#include <string>

#include "common/display/gif_recorder.h"
#include "common/result.h"
#include "common/session.h"
#include "platform/headless/headless_backend.h"

namespace voltwise {

class HeadlessOutputs {
 public:
  // Paths are absolute; gif_size is "WxH" or empty for the default.
  // With `opening` (a page opened by name) the recording begins when that page shows, and its
  // clock starts there.
  Result<void> start(const std::string& gif, const std::string& gif_size, const std::string& text,
                     HeadlessBackend& backend, const SuiteSession* opening = nullptr);
  // Writes the end's text and closes the recording; fails with the first error line of the run.
  Result<void> finish(const Screen& screen);

 private:
  void keep_first(const Result<void>& written);

  GifRecorder recorder_;
  std::string text_;
  std::optional<Error> error_;  // the run's first
  bool begun_ = true;
  std::optional<std::int64_t> origin_us_;  // the run's time at the recording's first frame
};

}  // namespace voltwise
