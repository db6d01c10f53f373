// The 16 displayed colours (colour 0 the background's) packed as 32-bit pixels for a display:
// each 8-bit channel at its own place in the word, which is all the scaler needs to know, since
// it blends each byte on its own.
#pragma once

#include <array>
#include <cstdint>

#include "common/types.h"

namespace voltwise {

// Where red, green and blue go in a pixel (bit shifts), and the bits every pixel has set (alpha,
// or nothing where the display has none).
struct PixelLayout {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  std::uint32_t opaque = 0xFF000000u;
};

// 0xAARRGGBB: the window's textures; red, green, blue of a PNG row taken from the low bytes.
inline constexpr PixelLayout kArgbLayout{16, 8, 0, 0xFF000000u};
// Red, green, blue, alpha in that order of bytes in little-endian memory: a canvas's image data,
// a WebGL texture's RGBA texels.
inline constexpr PixelLayout kRgbaBytesLayout{0, 8, 16, 0xFF000000u};

using PackedPalette = std::array<std::uint32_t, 16>;

PackedPalette packed_palette(int background, const PixelLayout& layout);

}  // namespace voltwise
