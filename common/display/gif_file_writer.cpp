// Recordings written with giflib into a file (OutputFile: in place only when complete).
#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "common/display/gif_writer.h"
#include "common/display/output_file.h"
#include "common/handle.h"

namespace voltwise {

namespace {

// A GIF delay is an unsigned 16-bit number.
constexpr int kMaxDelayCs = 65535;

// giflib takes a count other than size as a failed write, so 0 passes on the error that OutputFile
// remembers. UserData is the pointer given to EGifOpen.
int write_out(GifFileType* gif, const GifByteType* data, int size) {
  auto* file = static_cast<OutputFile*>(gif->UserData);
  return file->write(data, static_cast<std::size_t>(size)) ? size : 0;
}

class GifFileWriter final : public GifWriter {
 public:
  ~GifFileWriter() override { abandon(); }

  Result<void> open(const std::string& path, int width, int height,
                    std::span<const Rgb> colours) override {
    abandon();
    if (auto opened = file_.open(path, "the recording"); !opened) return opened;
    int error = 0;
    // giflib keeps the address of file_ until it closes, so file_ must stay open and in place as
    // long as gif_ is set.
    gif_.reset(EGifOpen(&file_, write_out, &error));
    if (!gif_) {
      file_.abandon();
      return fail(path + ": cannot write the recording: " + GifErrorString(error));
    }
    failed_ = false;
    std::vector<GifColorType> table(colours.size());
    std::transform(colours.begin(), colours.end(), table.begin(), [](const Rgb& c) {
      return GifColorType{c.r, c.g, c.b};
    });
    // giflib refuses a table whose size is not a power of two: the map is then null and open fails
    // below.
    const UniqueHandle<ColorMapObject*, MapFreer> map(
        GifMakeMapObject(static_cast<int>(table.size()), table.data()));
    // Application extensions and transparency belong to GIF89a, and the version goes out with the
    // screen descriptor, so it is set before that.
    EGifSetGifVersion(gif_.get(), true);
    bool ok = map && EGifPutScreenDesc(gif_.get(), width, height, 8, 0, map.get()) == GIF_OK;
    // Loops for ever.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_.get(), sizeof kNetscape, kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(gif_.get(), sizeof kLoop, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif_.get()) == GIF_OK;
    if (!ok) {
      // Closing can still call write_out, so giflib goes before file_ does. The error is read
      // before abandon, with a general line for when no file write failed.
      gif_.reset();
      std::string e = file_.write_error().value_or(path + ": cannot write the recording");
      file_.abandon();
      return fail(std::move(e));
    }
    return {};
  }

  bool begin_frame(int x, int y, int w, int h, int delay_cs, int transparent) override {
    if (!gif_ || failed_) return false;
    GraphicsControlBlock gcb{};
    // Each frame stays on the canvas, so a later frame's transparent pixels show what was drawn
    // before.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = std::clamp(delay_cs, 0, kMaxDelayCs);
    gcb.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
    GifByteType extension[4];
    const std::size_t n = EGifGCBToExtension(&gcb, extension);
    // A failure sticks: later frames and lines are refused, and finish reports it.
    failed_ = EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n),
                               extension) != GIF_OK ||
              EGifPutImageDesc(gif_.get(), x, y, w, h, false, nullptr) != GIF_OK;
    return !failed_;
  }

  bool put_line(const std::uint8_t* line, int w) override {
    if (!gif_ || failed_) return false;
    // giflib masks the line in place: it gets a copy.
    line_.assign(line, line + w);
    failed_ = EGifPutLine(gif_.get(), line_.data(), w) != GIF_OK;
    return !failed_;
  }

  Result<void> finish() override {
    if (!gif_) return {};
    // Closing writes the last bytes through write_out. A failure there does not set failed_, but
    // file_ remembers it and commit reports it.
    gif_.reset();
    if (failed_) {
      std::string e = file_.write_error().value_or(file_.path() + ": writing the recording failed");
      file_.abandon();
      return fail(std::move(e));
    }
    return file_.commit();
  }

  void abandon() override {
    gif_.reset();
    file_.abandon();
  }

  const std::string& path() const override { return file_.path(); }

 private:
  // Writes the file's end (through write_out) and frees the writer.
  struct GifCloser {
    void operator()(GifFileType* gif) const {
      int error = 0;
      EGifCloseFile(gif, &error);
    }
  };
  struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
  };

  OutputFile file_;
  // After the file: giflib writes the file's end into it when it closes.
  UniqueHandle<GifFileType*, GifCloser> gif_;
  // Kept between lines so that its storage is reused.
  std::vector<GifPixelType> line_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<GifWriter> default_gif_writer() { return std::make_unique<GifFileWriter>(); }

}  // namespace voltwise
