/*
 * Fits a 4:3 picture into an output at a whole-number vertical scale, or a fractional one when too
 * small, and fills 32-bit pixels from colour indices.
 */
#include "platform/sdl/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/types.h"

namespace voltwise {

namespace {
// 4:3 picture: width = height * 4 / 3.
int width_for_height(int h) { return static_cast<int>(std::lround(h * 4.0 / 3.0)); }

// The largest integer scale whose picture fits in w x h, or 0.
int fitting_scale(int w, int h) {
  // Height gives the first guess and width only lowers it: 800 x 1100 starts at 3 (1400 wide),
  // passes 2 (933) and settles on 1 (467).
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

void scale_picture(const Colour* pixels, const std::array<std::uint32_t, 16>& colours,
                   std::uint32_t* out, int pitch_px, int w, int h) {
  if (w <= 0 || h <= 0) return;
  std::vector<int> source_x(static_cast<std::size_t>(w));
  // The centre of column u in integers: for w = 1280, u = 1 gives 1920 / 2560 = 0 and u = 2 gives
  // 3200 / 2560 = 1.
  for (int u = 0; u < w; ++u) source_x[u] = (2 * u + 1) * kScreenWidth / (2 * w);
  int previous_y = -1;
  for (int v = 0; v < h; ++v) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(v) * pitch_px;
    const int y = (2 * v + 1) * kScreenHeight / (2 * h);
    // Rows that sample the same source row copy the finished one above; starting previous_y at -1
    // keeps row 0 from reading before out.
    if (y == previous_y) {
      std::memcpy(row, row - pitch_px, sizeof(std::uint32_t) * static_cast<std::size_t>(w));
      continue;
    }
    const Colour* src = pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    for (int u = 0; u < w; ++u) row[u] = colours[src[source_x[u]] & 15];
    previous_y = y;
  }
}

}  // namespace voltwise
