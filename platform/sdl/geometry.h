// Where the 640 x 350 picture goes in a window: the 4:3 shape of the screens the suite was made
// for (each pixel 1.3714 times taller than wide), an integer vertical scale so that every row is
// equally tall, centred with black bars around it.
#pragma once

#include <array>
#include <cstdint>

#include "common/types.h"

namespace voltwise {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// The picture's rectangle in an output of out_w x out_h pixels.
PixelRect picture_rect(int out_w, int out_h);

// The largest integer scale whose picture fits in the given area (at least 1).
int picture_scale_for(int area_w, int area_h);

// Scales the 640 x 350 colour indices to w x h pixels of the given 32-bit colours, each output
// pixel taking the colour under its centre (nearest neighbour); pitch_px is the output's row
// length in pixels.
void scale_picture(const Colour* pixels, const std::array<std::uint32_t, 16>& colours,
                   std::uint32_t* out, int pitch_px, int w, int h);

}  // namespace voltwise
