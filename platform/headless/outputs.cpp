/*
 * Hooks the GIF recorder and the text writer to the backend before the run, and closes both after
 * it. Write errors in between do not stop the run: the first is kept, and finish returns it.
 */
#include "platform/headless/outputs.h"

#include "common/display/output_file.h"
#include "common/display/screen_text.h"

namespace voltwise {

Result<void> HeadlessOutputs::start(const std::string& gif, const std::string& gif_size,
                                    const std::string& text, HeadlessBackend& backend,
                                    const SuiteSession* opening) {
  text_ = text;
  if (!text.empty())
    if (auto checked = OutputFile::check(text, "the text"); !checked) return checked;
  GifSize size;
  if (!gif_size.empty()) {
    const auto parsed = GifRecorder::parse_size(gif_size);
    if (!parsed) return fail("voltwise-headless: " + parsed.error());
    size = *parsed;
  }
  if (!gif.empty()) {
    if (auto started = recorder_.start(gif, size); !started) return started;
    if (!opening) {
      origin_us_ = 0;
    } else {
      begun_ = false;
      // Once true it stays true, so leaving the opened page does not stop the recording.
      backend.watch_pages([this, opening] { begun_ = begun_ || opening->opened(); });
    }
    backend.watch_frames([this](const Screen& screen, std::int64_t t_us) {
      if (!begun_) return;
      // The first recorded frame sets the zero: frames at 2500000 and 2600000 us are offered as 0
      // and 100000.
      if (!origin_us_) origin_us_ = t_us;
      recorder_.offer(screen, t_us - *origin_us_);
    });
  }
  backend.on_text([this](const Screen& screen, const std::string& path) {
    keep_first(write_screen_text(screen, path));
  });
  return {};
}

void HeadlessOutputs::keep_first(const Result<void>& written) {
  if (!written && !error_) error_ = written.error_value();
}

// Text and GIF are both attempted even after an earlier error.
Result<void> HeadlessOutputs::finish(const Screen& screen) {
  if (!text_.empty()) keep_first(write_screen_text(screen, text_));
  if (recorder_.recording()) keep_first(recorder_.finish(screen));
  if (error_) return *error_;
  return {};
}

}  // namespace voltwise
