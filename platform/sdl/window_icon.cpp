#include "platform/sdl/window_icon.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace voltwise {

namespace {

constexpr int kSize = 64;
constexpr double kPi = 3.14159265358979323846;

// The icon's parts in the drawing's own 128 x 128 units, as the SVG has them.
std::uint32_t icon_pixel(double x, double y) {
  const auto inside = [&](double x0, double y0, double x1, double y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
  };
  // One period of the waves is 56 units, from x = 18; the green one is the rectified wave.
  const double phase = 2 * kPi * (x - 18) / 56;
  const bool on_waves = x >= 18 && x <= 102;
  if (on_waves && std::abs(y - (86 - 34 * std::max(0.0, std::sin(phase)))) < 1.6) return 0xFF55FF55;
  if (on_waves && std::abs(y - (64 - 34 * std::sin(phase))) < 2.6) return 0xFFFFFF55;
  if (x >= 18 && x <= 110 && std::abs(y - 64) < 0.9 && std::fmod(x - 18, 6) < 3) return 0xFF55FFFF;
  if (inside(13, 23, 115, 105)) return 0xFF0000AA;
  if (inside(11, 21, 117, 107)) return 0xFFFFFFFF;
  if (inside(5.5, 15.5, 122.5, 112.5)) return 0xFFAAAAAA;
  if (inside(2.5, 12.5, 125.5, 115.5)) return 0xFFFFFFFF;
  return 0;
}

}  // namespace

SDL_Surface* make_window_icon() {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return nullptr;
  for (int v = 0; v < kSize; ++v) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) +
                                                 static_cast<std::ptrdiff_t>(v) * icon->pitch);
    for (int u = 0; u < kSize; ++u) row[u] = icon_pixel((u + 0.5) * 2, (v + 0.5) * 2);
  }
  return icon;
}

}  // namespace voltwise
