#include "platform/sdl/geometry.h"

#include <algorithm>
#include <cmath>

#include "common/types.h"

namespace voltwise {

namespace {
// 4:3 picture: width = height * 4 / 3.
int width_for_height(int h) { return static_cast<int>(std::lround(h * 4.0 / 3.0)); }

// The largest integer scale whose picture fits in w x h, or 0.
int fitting_scale(int w, int h) {
  int scale = h / kScreenHeight;
  while (scale > 0 && width_for_height(scale * kScreenHeight) > w) --scale;
  return scale;
}
}  // namespace

int picture_scale_for(int area_w, int area_h) { return std::max(fitting_scale(area_w, area_h), 1); }

PixelRect picture_rect(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return {};
  const int scale = fitting_scale(out_w, out_h);
  int h = 0;
  if (scale >= 1) {
    h = scale * kScreenHeight;
  } else {
    // Smaller than one pixel a row: fit as well as it goes.
    h = std::min(out_h, out_w * 3 / 4);
  }
  const int w = std::min(out_w, width_for_height(h));
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

}  // namespace voltwise
