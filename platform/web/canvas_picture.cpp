#include "platform/web/canvas_picture.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "common/palette.h"

namespace voltwise {

namespace {

// The palette as the canvas's pixels hold it: red in the lowest byte.
std::array<std::uint32_t, 16> canvas_colours(int background) {
  const auto palette = displayed_palette(static_cast<Colour>(background & 15));
  std::array<std::uint32_t, 16> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = 0xFF000000u | (std::uint32_t{palette[i].b} << 16) |
             (std::uint32_t{palette[i].g} << 8) | std::uint32_t{palette[i].r};
  return out;
}

}  // namespace

int CanvasPicture::update(const Colour* pixels, int background, int w, int h) {
  rects_.clear();
  if (w <= 0 || h <= 0) return 0;
  bool whole = !scaler_ || scaler_->width() != w || scaler_->height() != h;
  if (pixels == nullptr) {
    if (shown_.empty()) return 0;
    pixels = shown_.data();
    background = shown_background_;
    whole = true;
  }
  if (background != shown_background_ || shown_.empty()) whole = true;
  if (!scaler_ || scaler_->width() != w || scaler_->height() != h) {
    scaler_.emplace(w, h);
    out_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  }
  if (whole) {
    regions_.assign(1, {0, 0, w, h});
  } else {
    regions_ = changed_rects(shown_.data(), pixels);
    for (PixelRect& r : regions_) r = scaler_->reach(r);
    std::erase_if(regions_, [](const PixelRect& r) { return r.w <= 0 || r.h <= 0; });
  }
  const auto colours = canvas_colours(background);
  for (const PixelRect& r : regions_) {
    scaler_->scale(pixels, colours, out_.data() + static_cast<std::ptrdiff_t>(r.y) * w + r.x, w, r);
    rects_.insert(rects_.end(), {r.x, r.y, r.w, r.h});
  }
  if (pixels != shown_.data())
    shown_.assign(pixels, pixels + static_cast<std::ptrdiff_t>(kScreenWidth) * kScreenHeight);
  shown_background_ = background;
  return static_cast<int>(rects_.size() / 4);
}

}  // namespace voltwise

// The page's entry points (display.js); `picture` is the backend's, passed with each picture.
extern "C" {
EMSCRIPTEN_KEEPALIVE int voltwise_canvas_update(voltwise::CanvasPicture* picture,
                                                const voltwise::Colour* pixels, int background,
                                                int w, int h) {
  return picture->update(pixels, background, w, h);
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* voltwise_canvas_pixels(
    const voltwise::CanvasPicture* picture) {
  return picture->pixels();
}
EMSCRIPTEN_KEEPALIVE const std::int32_t* voltwise_canvas_rects(
    const voltwise::CanvasPicture* picture) {
  return picture->rects();
}
}
