/*
 * Records the shown picture as a GIF made by the page's encoder. WebRecording turns clock seconds
 * into microseconds since the start, offers pictures to the recorder, decides when to end and
 * tells the page how it went. WebGifWriter takes a file through open, then begin_frame and
 * put_line for each frame, then finish or abandon, and hands the page whole frames.
 */
#include "platform/web/web_recording.h"

#include <emscripten.h>

#include <vector>

#include "common/display/gif_writer.h"

namespace voltwise {

namespace {

// The page side lives in recording.js (Module.voltwiseRecording).
// clang-format off
EM_JS(void, js_recording_name, (char* out, int size), {
  stringToUTF8(Module.voltwiseRecording.name(), out, size);
});
EM_JS(bool, js_recording_open, (const char* name, int width, int height, const Rgb* colours,
                                int count), {
  return Module.voltwiseRecording.open(UTF8ToString(name), width, height, colours, count);
});
// pixels points into the program's memory: w * h bytes, one a pixel, row after row.
EM_JS(bool, js_recording_frame, (int x, int y, int w, int h, int delay_cs, int transparent,
                                 const std::uint8_t* pixels), {
  return Module.voltwiseRecording.frame(x, y, w, h, delay_cs, transparent, pixels);
});
EM_JS(bool, js_recording_finish, (), { return Module.voltwiseRecording.finish(); });
EM_JS(void, js_recording_abandon, (), { Module.voltwiseRecording.abandon(); });
EM_JS(void, js_recording_shown, (bool on, const char* said), {
  Module.voltwiseRecording.shown(on, UTF8ToString(said));
});
// clang-format on

static_assert(sizeof(Rgb) == 3, "recording.js reads the colours as r, g, b bytes");

// The page's encoder takes a frame whole: its lines are kept until the last one.
class WebGifWriter final : public GifWriter {
 public:
  ~WebGifWriter() override { abandon(); }

  Result<void> open(const std::string& path, int width, int height,
                    std::span<const Rgb> colours) override {
    // A file still open is dropped first. If the page then refuses the new one, open_ stays false,
    // so frames are turned away and finish has nothing to do.
    abandon();
    path_ = path;
    if (!js_recording_open(path.c_str(), width, height, colours.data(),
                           static_cast<int>(colours.size())))
      return fail(path + ": the browser cannot make the recording");
    open_ = true;
    failed_ = false;
    return {};
  }

  bool begin_frame(int x, int y, int w, int h, int delay_cs, int transparent) override {
    if (!open_ || failed_) return false;
    frame_ = {x, y, w, h, delay_cs, transparent};
    pixels_.clear();
    pixels_.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    return true;
  }

  bool put_line(const std::uint8_t* line, int w) override {
    if (!open_ || failed_) return false;
    pixels_.insert(pixels_.end(), line, line + w);
    // The frame goes out with its last line: at 320 by 2, the first line leaves 320 of 640 pixels
    // and returns true without calling the page, and the second sends it.
    if (pixels_.size() < static_cast<std::size_t>(frame_.w) * static_cast<std::size_t>(frame_.h))
      return true;
    // A refused frame sticks: later frames and lines return false until the next open, and finish
    // reports the error.
    failed_ = !js_recording_frame(frame_.x, frame_.y, frame_.w, frame_.h, frame_.delay_cs,
                                  frame_.transparent, pixels_.data());
    return !failed_;
  }

  Result<void> finish() override {
    if (!open_) return {};
    // Cleared before the outcome is known, so the destructor's abandon does not reach the page
    // again after a finish, failed or not.
    open_ = false;
    if (failed_) js_recording_abandon();
    if (failed_ || !js_recording_finish())
      return fail(path_ + ": the browser could not make the recording");
    return {};
  }

  void abandon() override {
    if (open_) js_recording_abandon();
    open_ = false;
  }

  const std::string& path() const override { return path_; }

 private:
  struct Frame {
    int x = 0, y = 0, w = 0, h = 0, delay_cs = 0, transparent = -1;
  };
  std::string path_;
  Frame frame_;
  std::vector<std::uint8_t> pixels_;
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<GifWriter> default_gif_writer() { return std::make_unique<WebGifWriter>(); }

void WebRecording::toggle(const Screen& screen, double now_s) {
  if (recorder_.recording()) {
    // The last picture is offered before ending. That offer may itself end the recording, on a
    // failure or at the time limit, so the state is looked at again to avoid ending it twice.
    offer(screen, now_s);
    if (recorder_.recording()) end(screen, "saved as ");
    return;
  }
  char name[128] = {};
  js_recording_name(name, sizeof name);
  if (const auto started = recorder_.start(name); !started) {
    js_recording_shown(false, started.error().c_str());
    return;
  }
  start_s_ = now_s;
  // The first picture goes in at time 0, and later ones count from start_s_: started at 12.5 s, a
  // picture at 14 s is offered at 1500000.
  recorder_.offer(screen, 0);
  js_recording_shown(true, "recording");
}

bool WebRecording::offer(const Screen& screen, double now_s) {
  if (!recorder_.recording()) return false;
  const auto t_us = static_cast<std::int64_t>((now_s - start_s_) * 1e6);
  recorder_.offer(screen, t_us);
  // Failure is tested first, so a recording that failed is not announced as stopped at the limit.
  if (recorder_.failed())
    end(screen, "");
  else if (t_us >= GifRecorder::kLongestUs)
    end(screen, "stopped at 10 minutes, saved as ");
  return !recorder_.recording();
}

void WebRecording::end(const Screen& screen, const char* how) {
  // The name is copied before finish, so the message does not depend on what finish leaves in the
  // recorder.
  const std::string name = recorder_.path();
  const auto done = recorder_.finish(screen);
  js_recording_shown(false, (done ? "recording " + std::string(how) + name : done.error()).c_str());
}

}  // namespace voltwise
