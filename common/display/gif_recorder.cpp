/*
 * Turns a stream of offered screens into GIF frames. offer counts the frame periods passed, and
 * take holds the newest picture as pending while its delay grows; write_pending sends it on when
 * the picture changes, the delay overflows or the recording ends. put_frame compares it with
 * shown_, the picture the file shows so far, and hands the writer just the changed rectangle,
 * scaled through the two source maps. start must succeed before frames are taken, and a failed
 * write stops the taking until finish reports it.
 */
#include "common/display/gif_recorder.h"

#include <algorithm>
#include <charconv>

#include "common/display/picture_scaling.h"
#include "common/palette.h"

namespace voltwise {

namespace {

// Colour numbers 0-15 are the EGA colours; 16 marks a pixel the frame leaves as it was.
constexpr int kTransparent = 16;
// A GIF table has a power of two entries, and number 16 needs a seventeenth, so 32 is the smallest
// that fits.
constexpr int kTableSize = 32;
constexpr int kMaxDelayCs = 65535;

// For each of `out` positions the source position it shows: whole pixels, nearest by centre.
std::vector<int> source_map(int out, int source) {
  std::vector<int> map(static_cast<std::size_t>(out));
  // Example: out 1280 and source 640 begin 0, 0, 1, 1, since i = 1 gives 3 * 640 / 2560 = 0 and i
  // = 2 gives 5 * 640 / 2560 = 1.
  for (int i = 0; i < out; ++i)
    map[static_cast<std::size_t>(i)] = static_cast<int>(
        (2 * static_cast<std::int64_t>(i) + 1) * source / (2 * static_cast<std::int64_t>(out)));
  return map;
}

// The file's pixels that show a rectangle of the screen: whole pixels, each showing one.
struct WholePixels {
  const std::vector<int>& columns;  // the screen column each file column shows
  const std::vector<int>& rows;
  PixelRect reach(const PixelRect& source) const {
    // The map never decreases, so two binary searches find the file pixels that show first to
    // last. At double width, columns 3 to 4 give start 6 and count 4.
    const auto span = [](const std::vector<int>& map, int first, int last) {
      const auto lo = std::lower_bound(map.begin(), map.end(), first);
      const auto hi = std::upper_bound(map.begin(), map.end(), last);
      return std::pair{static_cast<int>(lo - map.begin()), static_cast<int>(hi - lo)};
    };
    const auto [x, w] = span(columns, source.x, source.x + source.w - 1);
    const auto [y, h] = span(rows, source.y, source.y + source.h - 1);
    if (w <= 0 || h <= 0) return {};
    return {x, y, w, h};
  }
};

std::optional<int> parse_int(std::string_view text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must fill the whole text, so "960x2" after the first x is refused, as is a value
  // too large for int.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

}  // namespace

Result<GifSize> GifRecorder::parse_size(std::string_view text, std::string_view option) {
  const std::string limits = "width " + std::to_string(kMinWidth) + " to " +
                             std::to_string(kMaxWidth) + ", height " + std::to_string(kMinHeight) +
                             " to " + std::to_string(kMaxHeight);
  const auto x = text.find_first_of("xX");
  const auto w = x == std::string_view::npos ? std::nullopt : parse_int(text.substr(0, x));
  const auto h = x == std::string_view::npos ? std::nullopt : parse_int(text.substr(x + 1));
  if (!w || !h)
    return fail(std::string(option) + " \"" + std::string(text) + "\" is not WIDTHxHEIGHT (" +
                limits + ")");
  if (*w < kMinWidth || *w > kMaxWidth || *h < kMinHeight || *h > kMaxHeight)
    return fail(std::string(option) + " " + std::string(text) + " is out of range (" + limits +
                ")");
  return GifSize{*w, *h};
}

GifRecorder::GifRecorder() : GifRecorder(default_gif_writer()) {}

GifRecorder::GifRecorder(std::unique_ptr<GifWriter> writer) : writer_(std::move(writer)) {}

GifRecorder::~GifRecorder() { abandon(); }

Result<void> GifRecorder::start(const std::string& path, GifSize size) {
  abandon();
  std::array<Rgb, kTableSize> colours{};
  std::copy(kEgaPalette.begin(), kEgaPalette.end(), colours.begin());
  if (auto opened = writer_->open(path, size.width, size.height, colours); !opened) return opened;
  open_ = true;
  size_ = size;
  column_source_ = source_map(size.width, kScreenWidth);
  row_source_ = source_map(size.height, kScreenHeight);
  shown_.forget();
  pending_.assign(kScreenWidth * kScreenHeight, 0);
  scratch_.assign(kScreenWidth * kScreenHeight, 0);
  line_.assign(static_cast<std::size_t>(size.width), 0);
  has_pending_ = failed_ = false;
  pending_cs_ = frames_written_ = 0;
  next_us_ = 0;
  pending_background_ = -1;
  return {};
}

void GifRecorder::capture(const Screen& screen, Frame& into) const {
  const auto& px = screen.pixels();
  const Colour background = screen.background() & 15;
  // Pixels of 0 take the background's number, so a changed background counts as a changed picture
  // in the later comparisons.
  for (std::size_t i = 0; i < px.size(); ++i) into[i] = px[i] == 0 ? background : px[i];
}

void GifRecorder::offer(const Screen& screen, std::int64_t t_us) {
  if (!open_ || failed_ || t_us < next_us_) return;
  // Periods passed, the current one included: with next_us_ at 40000, a t_us of 100000 gives 60000
  // / 40000 + 1 = 2 and moves next_us_ to 120000. Staying on multiples of the period keeps late
  // calls from adding up to a drift.
  const std::int64_t due = (t_us - next_us_) / kFrameUs + 1;
  next_us_ += due * kFrameUs;
  take(screen, static_cast<int>(std::min<std::int64_t>(due, kMaxDelayCs)));
}

void GifRecorder::take(const Screen& screen, int frames) {
  // An unchanged generation and background spare the copy and the pixel comparison.
  const bool same_drawing = has_pending_ && screen.generation() == pending_generation_ &&
                            screen.background() == pending_background_;
  if (!same_drawing) {
    capture(screen, scratch_);
    if (!has_pending_ || scratch_ != pending_) {
      // The old picture's delay is final only now, so it is written before the new one replaces
      // it.
      if (has_pending_ && !write_pending()) return;
      pending_.swap(scratch_);
      has_pending_ = true;
      pending_cs_ = 0;
    }
    pending_generation_ = screen.generation();
    pending_background_ = screen.background();
  }
  pending_cs_ += frames * kFrameCs;
  // A delay longer than the file can hold goes on in an empty frame.
  while (pending_cs_ > kMaxDelayCs) {
    // A total of 65536 writes 65535 and leaves 1; the picture stays pending, and its next writing
    // finds no change.
    const int rest = pending_cs_ - kMaxDelayCs;
    pending_cs_ = kMaxDelayCs;
    if (!write_pending()) return;
    pending_cs_ = rest;
  }
}

bool GifRecorder::write_pending() {
  if (!put_frame(pending_, pending_cs_)) {
    failed_ = true;
    return false;
  }
  ++frames_written_;
  return true;
}

bool GifRecorder::put_frame(const Frame& frame, int delay_cs) {
  // The frames hold displayed colour numbers: the background is in the pixels already.
  shown_.compare(frame.data(), 0, ShownPicture::Detail::Bounds);
  const bool first = shown_.whole();
  const auto reached = shown_.reached(WholePixels{column_source_, row_source_});
  // The changed rectangle in the file's pixels; a frame with no change is one transparent pixel.
  const bool unchanged = reached.empty();
  const PixelRect out = unchanged ? PixelRect{0, 0, 1, 1} : reached.front();
  if (!writer_->begin_frame(out.x, out.y, out.w, out.h, std::clamp(delay_cs, 0, kMaxDelayCs),
                            first ? -1 : kTransparent))
    return false;
  // An enlarged picture repeats source rows: at height 700 each one is built once and put twice
  // from line_.
  int built_row = -1;
  for (int oy = out.y; oy < out.y + out.h; ++oy) {
    const int sy = row_source_[static_cast<std::size_t>(oy)];
    if (unchanged) {
      line_[0] = kTransparent;
    } else if (sy != built_row) {
      const Colour* f = &frame[static_cast<std::size_t>(sy * kScreenWidth)];
      const Colour* c = shown_.pixels() + static_cast<std::ptrdiff_t>(sy) * kScreenWidth;
      for (int ox = out.x; ox < out.x + out.w; ++ox) {
        const int sx = column_source_[static_cast<std::size_t>(ox)];
        line_[static_cast<std::size_t>(ox - out.x)] =
            (first || f[sx] != c[sx]) ? f[sx] : static_cast<std::uint8_t>(kTransparent);
      }
      built_row = sy;
    }
    if (!writer_->put_line(line_.data(), out.w)) return false;
  }
  // Kept only now, as the lines above are compared with the picture before this one.
  shown_.keep(frame.data(), 0);
  return true;
}

Result<void> GifRecorder::finish(const Screen& screen) {
  if (!open_) return {};
  if (!failed_) {
    // The screen as it stands at the end is the last frame.
    capture(screen, scratch_);
    // A last screen that differs gets one frame period; an equal one adds nothing to the pending
    // delay.
    if (!has_pending_ || scratch_ != pending_) {
      if (!has_pending_ || write_pending()) {
        pending_.swap(scratch_);
        has_pending_ = true;
        pending_cs_ = kFrameCs;
      }
    }
  }
  return close();
}

Result<void> GifRecorder::finish() {
  if (!open_) return {};
  return close();
}

Result<void> GifRecorder::close() {
  // The last picture taken is still unwritten here. If writing it fails, failed_ is set and the
  // check after the writer's finish sees it.
  if (!failed_ && has_pending_) write_pending();
  open_ = false;
  // After a failed write the writer says why and keeps nothing.
  auto finished = writer_->finish();
  if (failed_ && finished) return fail(writer_->path() + ": writing the recording failed");
  return finished;
}

void GifRecorder::abandon() {
  open_ = false;
  writer_->abandon();
}

}  // namespace voltwise
