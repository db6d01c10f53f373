#include "platform/web/canvas_picture.h"

#include <emscripten.h>

#include <algorithm>

namespace voltwise {

int CanvasPicture::update(const Colour* pixels, int background, int w, int h) {
  rects_.clear();
  if (w <= 0 || h <= 0) return 0;
  if (pixels == nullptr) {
    // The canvas lost its pixels (a new size): the last picture again, all of it.
    if (!shown_.has_picture()) return 0;
    pixels = shown_.pixels();
    background = shown_.background();
    shown_.forget();
  }
  if (!scaler_ || scaler_->width() != w || scaler_->height() != h) {
    scaler_.emplace(w, h);
    out_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    shown_.forget();
  }
  shown_.compare(pixels, background);
  const auto colours = packed_palette(background, kRgbaBytesLayout);
  for (const PixelRect& r : shown_.reached(*scaler_)) {
    scaler_->scale(pixels, colours, out_.data() + static_cast<std::ptrdiff_t>(r.y) * w + r.x, w, r);
    rects_.insert(rects_.end(), {r.x, r.y, r.w, r.h});
  }
  shown_.keep(pixels, background);
  return static_cast<int>(rects_.size() / 4);
}

int CanvasPicture::rows(const Colour* pixels, int background) {
  rects_.clear();
  int first = kScreenHeight, end = 0;
  for (const PixelRect& r : shown_.take(pixels, background, ShownPicture::Detail::Bounds)) {
    first = std::min(first, r.y);
    end = std::max(end, r.y + r.h);
  }
  if (end <= first) return 0;
  rects_.insert(rects_.end(), {0, first, kScreenWidth, end - first});
  return end - first;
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
EMSCRIPTEN_KEEPALIVE int voltwise_canvas_rows(voltwise::CanvasPicture* picture,
                                              const voltwise::Colour* pixels, int background) {
  return picture->rows(pixels, background);
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* voltwise_canvas_palette(voltwise::CanvasPicture* picture,
                                                                  int background) {
  return picture->palette(background);
}
EMSCRIPTEN_KEEPALIVE const std::int32_t* voltwise_canvas_rects(
    const voltwise::CanvasPicture* picture) {
  return picture->rects();
}
}
