#include "common/display/gif_recorder.h"

#include <algorithm>
#include <charconv>

#include "common/display/picture_scaling.h"
#include "common/palette.h"

namespace voltwise {

namespace {

// Colour numbers 0-15 are the EGA colours; 16 marks a pixel the frame leaves as it was.
constexpr int kTransparent = 16;
constexpr int kTableSize = 32;
constexpr int kMaxDelayCs = 65535;

// For each of `out` positions the source position it shows: whole pixels, nearest by centre.
std::vector<int> source_map(int out, int source) {
  std::vector<int> map(static_cast<std::size_t>(out));
  for (int i = 0; i < out; ++i)
    map[static_cast<std::size_t>(i)] = static_cast<int>(
        (2 * static_cast<std::int64_t>(i) + 1) * source / (2 * static_cast<std::int64_t>(out)));
  return map;
}

std::optional<int> parse_int(std::string_view text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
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
  canvas_.assign(kScreenWidth * kScreenHeight, 0);
  pending_.assign(kScreenWidth * kScreenHeight, 0);
  scratch_.assign(kScreenWidth * kScreenHeight, 0);
  line_.assign(static_cast<std::size_t>(size.width), 0);
  has_pending_ = has_canvas_ = failed_ = false;
  pending_cs_ = frames_written_ = 0;
  next_us_ = 0;
  pending_background_ = -1;
  return {};
}

void GifRecorder::capture(const Screen& screen, Frame& into) const {
  const auto& px = screen.pixels();
  const Colour background = screen.background() & 15;
  for (std::size_t i = 0; i < px.size(); ++i) into[i] = px[i] == 0 ? background : px[i];
}

void GifRecorder::offer(const Screen& screen, std::int64_t t_us) {
  if (!open_ || failed_ || t_us < next_us_) return;
  const std::int64_t due = (t_us - next_us_) / kFrameUs + 1;
  next_us_ += due * kFrameUs;
  take(screen, static_cast<int>(std::min<std::int64_t>(due, kMaxDelayCs)));
}

void GifRecorder::take(const Screen& screen, int frames) {
  const bool same_drawing = has_pending_ && screen.generation() == pending_generation_ &&
                            screen.background() == pending_background_;
  if (!same_drawing) {
    capture(screen, scratch_);
    if (!has_pending_ || scratch_ != pending_) {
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
  // The changed rectangle, in screen pixels.
  int x0 = 0, y0 = 0, x1 = kScreenWidth - 1, y1 = kScreenHeight - 1;
  const bool first = !has_canvas_;
  if (!first) {
    const PixelRect changed = changed_rect(canvas_.data(), frame.data());
    x0 = changed.x;
    y0 = changed.y;
    x1 = changed.x + changed.w - 1;  // -1 when nothing changed
    y1 = changed.y + changed.h - 1;
  }
  // The rectangle in the file's pixels; a frame with no change is one transparent pixel.
  int ox0 = 0, oy0 = 0, ox1 = 0, oy1 = 0;
  if (x1 >= 0) {
    ox0 = static_cast<int>(std::lower_bound(column_source_.begin(), column_source_.end(), x0) -
                           column_source_.begin());
    ox1 = static_cast<int>(std::upper_bound(column_source_.begin(), column_source_.end(), x1) -
                           column_source_.begin()) -
          1;
    oy0 = static_cast<int>(std::lower_bound(row_source_.begin(), row_source_.end(), y0) -
                           row_source_.begin());
    oy1 = static_cast<int>(std::upper_bound(row_source_.begin(), row_source_.end(), y1) -
                           row_source_.begin()) -
          1;
  }
  const int w = ox1 - ox0 + 1, h = oy1 - oy0 + 1;
  if (!writer_->begin_frame(ox0, oy0, w, h, std::clamp(delay_cs, 0, kMaxDelayCs),
                            first ? -1 : kTransparent))
    return false;
  int built_row = -1;
  for (int oy = oy0; oy <= oy1; ++oy) {
    const int sy = row_source_[static_cast<std::size_t>(oy)];
    if (x1 < 0) {
      line_[0] = kTransparent;
    } else if (sy != built_row) {
      const Colour* f = &frame[static_cast<std::size_t>(sy * kScreenWidth)];
      const Colour* c = &canvas_[static_cast<std::size_t>(sy * kScreenWidth)];
      for (int ox = ox0; ox <= ox1; ++ox) {
        const int sx = column_source_[static_cast<std::size_t>(ox)];
        line_[static_cast<std::size_t>(ox - ox0)] =
            (first || f[sx] != c[sx]) ? f[sx] : static_cast<std::uint8_t>(kTransparent);
      }
      built_row = sy;
    }
    if (!writer_->put_line(line_.data(), w)) return false;
  }
  std::copy(frame.begin(), frame.end(), canvas_.begin());
  has_canvas_ = true;
  return true;
}

Result<void> GifRecorder::finish(const Screen& screen) {
  if (!open_) return {};
  if (!failed_) {
    // The screen as it stands at the end is the last frame.
    capture(screen, scratch_);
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
