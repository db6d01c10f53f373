// Animated GIF recordings of the screen: the picture as shown, taken 25 times a second on the
// caller's clock, scaled with whole pixels to the recording's size (so it keeps the 16 colours),
// looping. A frame that does not change lengthens the one before; each frame holds only the
// rectangle that changed, with the pixels that did not change in it transparent. The file itself
// is written by a GifWriter (gif_writer.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/display/gif_writer.h"
#include "common/display/shown_picture.h"
#include "common/result.h"
#include "common/screen.h"

namespace voltwise {

struct GifSize {
  int width = 1280;
  int height = 960;
};

class GifRecorder {
 public:
  static constexpr std::int64_t kFrameUs = 40000;  // 25 frames a second
  static constexpr int kFrameCs = 4;               // the same, in the file's hundredths
  // Sizes the recording may take: every row and column of the screen shows at least once, and a
  // frame stays within a few megabytes.
  static constexpr int kMinWidth = kScreenWidth, kMaxWidth = 2560;
  static constexpr int kMinHeight = kScreenHeight, kMaxHeight = 1920;
  // A recording made from the keyboard stops by itself after this long on its clock (at about
  // 15 MB a minute on a moving page).
  static constexpr std::int64_t kLongestUs = 10 * 60 * std::int64_t{1000000};

  // "WxH" within the limits; the error line names `option`.
  static Result<GifSize> parse_size(std::string_view text, std::string_view option = "--gif-size");

  // With this build's writer (default_gif_writer), or the one given.
  GifRecorder();
  explicit GifRecorder(std::unique_ptr<GifWriter> writer);
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Opens the file (the error line names it). The recording's clock starts at 0.
  Result<void> start(const std::string& path, GifSize size = {});
  // The screen as shown at t_us on the recording's clock (never going back): takes a frame for
  // each 1/25 s passed since the last one.
  void offer(const Screen& screen, std::int64_t t_us);
  // Ends the recording with the screen as it stands, and puts the file in place (the error line
  // names the file). Nothing is left behind on failure.
  Result<void> finish(const Screen& screen);
  // The same, ending with the last frame taken.
  Result<void> finish();
  // Ends the recording and removes what was written.
  void abandon();

  bool recording() const { return open_; }
  // True once a write has failed: the recording can only be finished (which reports why).
  bool failed() const { return failed_; }
  const std::string& path() const { return writer_->path(); }
  // Frames in the file so far, the pending one left out.
  int frames_written() const { return frames_written_; }

 private:
  using Frame = std::vector<Colour>;  // displayed colour numbers (0 is the background's), 640 x 350
  void capture(const Screen& screen, Frame& into) const;
  void take(const Screen& screen, int frames);
  bool write_pending();
  bool put_frame(const Frame& frame, int delay_cs);
  Result<void> close();

  std::unique_ptr<GifWriter> writer_;
  bool open_ = false;
  GifSize size_{};
  std::vector<int> column_source_, row_source_;  // the screen column / row each one shows
  ShownPicture shown_;                           // the picture as the file shows it so far
  Frame pending_;  // the last frame taken, not yet written: its delay is still growing
  Frame scratch_;
  std::vector<std::uint8_t> line_;
  bool has_pending_ = false;
  int pending_cs_ = 0;
  std::int64_t next_us_ = 0;
  std::uint64_t pending_generation_ = 0;
  int pending_background_ = -1;
  int frames_written_ = 0;
  bool failed_ = false;
};

}  // namespace voltwise
