// Recordings written with giflib into a file (OutputFile: in place only when complete).
#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "common/display/gif_writer.h"
#include "common/display/output_file.h"

namespace voltwise {

namespace {

constexpr int kMaxDelayCs = 65535;

int write_out(GifFileType* gif, const GifByteType* data, int size) {
  auto* file = static_cast<OutputFile*>(gif->UserData);
  return file->write(data, static_cast<std::size_t>(size)) ? size : 0;
}

class GifFileWriter final : public GifWriter {
 public:
  ~GifFileWriter() override { abandon(); }

  std::optional<std::string> open(const std::string& path, int width, int height,
                                  std::span<const Rgb> colours) override {
    abandon();
    if (auto e = file_.open(path, "the recording")) return e;
    int error = 0;
    gif_ = EGifOpen(&file_, write_out, &error);
    if (!gif_) {
      file_.abandon();
      return path + ": cannot write the recording: " + GifErrorString(error);
    }
    failed_ = false;
    std::vector<GifColorType> table(colours.size());
    std::transform(colours.begin(), colours.end(), table.begin(), [](const Rgb& c) {
      return GifColorType{c.r, c.g, c.b};
    });
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
    EGifSetGifVersion(gif_, true);
    bool ok = map && EGifPutScreenDesc(gif_, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loops for ever.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) {
      close_gif();
      std::string e = file_.write_error().value_or(path + ": cannot write the recording");
      file_.abandon();
      return e;
    }
    return std::nullopt;
  }

  bool begin_frame(int x, int y, int w, int h, int delay_cs, int transparent) override {
    if (!gif_ || failed_) return false;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = std::clamp(delay_cs, 0, kMaxDelayCs);
    gcb.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
    GifByteType extension[4];
    const std::size_t n = EGifGCBToExtension(&gcb, extension);
    failed_ =
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), extension) != GIF_OK ||
        EGifPutImageDesc(gif_, x, y, w, h, false, nullptr) != GIF_OK;
    return !failed_;
  }

  bool put_line(const std::uint8_t* line, int w) override {
    if (!gif_ || failed_) return false;
    // giflib masks the line in place: it gets a copy.
    line_.assign(line, line + w);
    failed_ = EGifPutLine(gif_, line_.data(), w) != GIF_OK;
    return !failed_;
  }

  std::optional<std::string> finish() override {
    if (!gif_) return std::nullopt;
    close_gif();
    if (failed_) {
      std::string e = file_.write_error().value_or(file_.path() + ": writing the recording failed");
      file_.abandon();
      return e;
    }
    return file_.commit();
  }

  void abandon() override {
    close_gif();
    file_.abandon();
  }

  const std::string& path() const override { return file_.path(); }

 private:
  void close_gif() {
    if (!gif_) return;
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }

  ::GifFileType* gif_ = nullptr;
  OutputFile file_;
  std::vector<GifPixelType> line_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<GifWriter> default_gif_writer() { return std::make_unique<GifFileWriter>(); }

}  // namespace voltwise
