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
  const bool from_screen = screen_ != nullptr && pixels == screen_->pixels().data() &&
                           background == screen_->background();
  if (from_screen)
    shown_.compare(*screen_);
  else
    shown_.compare(pixels, background);
  const auto colours = packed_palette(background, kRgbaBytesLayout);
  const std::span<const PixelRect> reached = shown_.reached(*scaler_);
  place(reached, w, h);
  for (std::size_t i = 0; i < reached.size(); ++i) {
    const PixelRect& r = reached[i];
    const Placed& at = placed_[i];
    scaler_->scale(pixels, colours, out_.data() + static_cast<std::ptrdiff_t>(at.y) * w + at.x, w,
                   r);
    rects_.insert(rects_.end(), {r.x, r.y, r.w, r.h, at.x, at.y});
  }
  if (from_screen)
    shown_.keep(*screen_);
  else
    shown_.keep(pixels, background);
  return static_cast<int>(reached.size());
}

void CanvasPicture::place(std::span<const PixelRect> rects, int w, int h) {
  // Tallest first, in rows of the pixels from the top: a moving trace's many narrow rectangles
  // then lie side by side, so that making them and putting them touch a few hundred kilobytes
  // of memory rather than a scattered line of it for each row of each rectangle.
  placed_.assign(rects.size(), Placed{});
  order_.resize(rects.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(),
            [&](std::size_t a, std::size_t b) { return rects[a].h > rects[b].h; });
  int x = 0, y = 0, row_h = 0;
  for (const std::size_t i : order_) {
    const PixelRect& r = rects[i];
    if (x + r.w > w) {
      y += row_h;
      x = 0;
      row_h = 0;
    }
    if (y + r.h > h) {
      // They do not fit so (a change nearly everywhere): each in its own place.
      for (std::size_t k = 0; k < rects.size(); ++k) placed_[k] = {rects[k].x, rects[k].y};
      return;
    }
    placed_[i] = {x, y};
    x += r.w;
    row_h = std::max(row_h, r.h);
  }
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
