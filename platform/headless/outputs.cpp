#include "platform/headless/outputs.h"

#include "common/display/output_file.h"
#include "common/display/screen_text.h"

namespace voltwise {

std::optional<std::string> HeadlessOutputs::start(const std::string& gif,
                                                  const std::string& gif_size,
                                                  const std::string& text, HeadlessBackend& backend,
                                                  const SuiteSession* opening) {
  text_ = text;
  if (!text.empty())
    if (auto e = OutputFile::check(text, "the text")) return e;
  GifSize size;
  if (!gif_size.empty()) {
    std::string error;
    const auto parsed = GifRecorder::parse_size(gif_size, error);
    if (!parsed) return "voltwise-headless: " + error;
    size = *parsed;
  }
  if (!gif.empty()) {
    if (auto e = recorder_.start(gif, size)) return e;
    if (!opening) {
      origin_us_ = 0;
    } else {
      begun_ = false;
      backend.watch_pages([this, opening] { begun_ = begun_ || opening->opened(); });
    }
    backend.watch_frames([this](const Screen& screen, std::int64_t t_us) {
      if (!begun_) return;
      if (!origin_us_) origin_us_ = t_us;
      recorder_.offer(screen, t_us - *origin_us_);
    });
  }
  backend.on_text([this](const Screen& screen, const std::string& path) {
    if (auto e = write_screen_text(screen, path); e && !error_) error_ = e;
  });
  return std::nullopt;
}

std::optional<std::string> HeadlessOutputs::finish(const Screen& screen) {
  if (!text_.empty())
    if (auto e = write_screen_text(screen, text_); e && !error_) error_ = e;
  if (recorder_.recording())
    if (auto e = recorder_.finish(screen); e && !error_) error_ = e;
  return error_;
}

}  // namespace voltwise
