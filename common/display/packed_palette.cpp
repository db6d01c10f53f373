/*
 * Packs each displayed colour by ORing its shifted channels onto the layout's opaque bits.
 */
#include "common/display/packed_palette.h"

#include "common/palette.h"

namespace voltwise {

PackedPalette packed_palette(int background, const PixelLayout& layout) {
  // The mask keeps the low four bits: 17 selects background 1.
  const auto rgb = displayed_palette(static_cast<Colour>(background & 15));
  PackedPalette out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = layout.opaque | (std::uint32_t{rgb[i].r} << layout.red_shift) |
             (std::uint32_t{rgb[i].g} << layout.green_shift) |
             (std::uint32_t{rgb[i].b} << layout.blue_shift);
  return out;
}

}  // namespace voltwise
