// The recorder's rules, whatever writes the file (the browser's encoder takes giflib's place):
// what it hands a writer for a screen that changes, and how a writer's failure ends it.
#include "common/display/gif_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voltwise {
namespace {

struct Frame {
  int x = 0, y = 0, w = 0, h = 0, delay_cs = 0, transparent = 0;
  std::vector<std::uint8_t> pixels;
};

struct Written {
  int width = 0, height = 0;
  std::size_t colours = 0;
  std::vector<Frame> frames;
  bool finished = false, abandoned = false;
};

// Keeps what it is given; fails from the `fail_at`th frame on.
class KeepingWriter final : public GifWriter {
 public:
  KeepingWriter(Written& out, int fail_at = -1) : out_(out), fail_at_(fail_at) {}
  Result<void> open(const std::string& path, int width, int height,
                    std::span<const Rgb> colours) override {
    path_ = path;
    out_ = Written{width, height, colours.size(), {}, false, false};
    return {};
  }
  bool begin_frame(int x, int y, int w, int h, int delay_cs, int transparent) override {
    if (static_cast<int>(out_.frames.size()) == fail_at_) return false;
    out_.frames.push_back({x, y, w, h, delay_cs, transparent, {}});
    return true;
  }
  bool put_line(const std::uint8_t* line, int w) override {
    out_.frames.back().pixels.insert(out_.frames.back().pixels.end(), line, line + w);
    return true;
  }
  Result<void> finish() override {
    if (static_cast<int>(out_.frames.size()) == fail_at_) {
      out_.abandoned = true;
      return fail(path_ + ": the disk is full");
    }
    out_.finished = true;
    return {};
  }
  void abandon() override { out_.abandoned = true; }
  const std::string& path() const override { return path_; }

 private:
  Written& out_;
  int fail_at_;
  std::string path_;
};

TEST(GifRecorder, GivesTheWholeScreenFirstThenOnlyWhatChangedWithItsTime) {
  Written out;
  GifRecorder recorder(std::make_unique<KeepingWriter>(out));
  Screen screen;
  ASSERT_TRUE(recorder.start("r.gif", {1280, 960}).ok());
  recorder.offer(screen, 0);
  recorder.offer(screen, 100'000);  // the same screen: the first frame lasts longer
  screen.fill_box({10, 20}, {19, 24}, 14);
  recorder.offer(screen, 130'000);
  recorder.offer(screen, 250'000);
  ASSERT_TRUE(recorder.finish(screen).ok());
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(out.width, 1280);
  EXPECT_EQ(out.height, 960);
  EXPECT_EQ(out.colours, 32u);
  ASSERT_EQ(out.frames.size(), 2u);
  const Frame& first = out.frames[0];
  EXPECT_EQ(first.transparent, -1);
  EXPECT_EQ(std::vector<int>({first.x, first.y, first.w, first.h}),
            std::vector<int>({0, 0, 1280, 960}));
  // Frames at 0, 40, 80 ms: the screen changed by the frame due at 120 ms.
  EXPECT_EQ(first.delay_cs, 12);
  // Background pixels show the background's colour (blue), not colour 0.
  EXPECT_EQ(first.pixels[0], 1);
  const Frame& box = out.frames[1];
  // Columns doubled; rows 20-24 of 350 are rows 55-68 of 960.
  EXPECT_EQ(std::vector<int>({box.x, box.y, box.w, box.h}), std::vector<int>({20, 55, 20, 14}));
  EXPECT_EQ(box.transparent, 16);
  EXPECT_EQ(box.delay_cs, 16);  // 120 to 280 ms: frames at 120, 160, 200, 240
  for (const std::uint8_t c : box.pixels) EXPECT_EQ(c, 14);
}

TEST(GifRecorder, AWriterThatFailsEndsTheRecordingWithItsError) {
  Written out;
  GifRecorder recorder(std::make_unique<KeepingWriter>(out, 1));
  Screen screen;
  ASSERT_TRUE(recorder.start("full.gif").ok());
  recorder.offer(screen, 0);
  screen.fill_box({0, 0}, {9, 9}, 15);
  recorder.offer(screen, 40'000);
  EXPECT_FALSE(recorder.failed());  // the changed frame is still pending
  screen.fill_box({0, 0}, {9, 9}, 12);
  recorder.offer(screen, 80'000);
  EXPECT_TRUE(recorder.failed());
  const auto done = recorder.finish(screen);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "full.gif: the disk is full");
  EXPECT_FALSE(recorder.recording());
  EXPECT_FALSE(out.finished);
}

}  // namespace
}  // namespace voltwise
