// The PC character set: 256 glyphs of 8 x 14 pixels, most significant bit leftmost.
#pragma once

#include <array>
#include <cstdint>

namespace voltwise {
extern const std::array<std::array<std::uint8_t, 14>, 256> kPcFont;
// The Unicode form of each PC character (the graphic forms for 0x01-0x1F and 0x7F).
extern const std::array<std::uint16_t, 256> kPcUnicode;
}  // namespace voltwise
