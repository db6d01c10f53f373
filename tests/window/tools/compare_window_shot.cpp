// Checks a capture of the window against the headless shot of the same run: the picture is the
// largest 4:3 rectangle of the window, centred, and each of its pixels is the shot scaled to that
// size by the suite's own sharp-bilinear routine, within TOLERANCE a channel (0 unless given).
//
//   window_shot_compare WINDOW.ppm SHOT.ppm [TOLERANCE]    (binary PPM, P6, 8 bits a channel)
// Exit status 0 when they match, 1 when not (with the first differences), 2 for a bad file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/palette.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
  bool black(int x, int y) const {
    const unsigned char* p = at(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  }
};

std::optional<Picture> read_ppm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  Picture p;
  if (!(in >> magic >> p.width >> p.height >> maxval) || magic != "P6" || maxval != 255 ||
      p.width <= 0 || p.height <= 0)
    return std::nullopt;
  in.get();
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size())))
    return std::nullopt;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: window_shot_compare WINDOW.ppm SHOT.ppm [TOLERANCE]\n", stderr);
    return 2;
  }
  const int tolerance = argc == 4 ? std::atoi(argv[3]) : 0;
  const auto window = read_ppm(argv[1]);
  const auto shot = read_ppm(argv[2]);
  if (!window || !shot) {
    std::fprintf(stderr, "%s: not a binary PPM picture\n", !window ? argv[1] : argv[2]);
    return 2;
  }
  if (shot->width != 640 || shot->height != 350) {
    std::fprintf(stderr, "%s: %d x %d, not 640 x 350\n", argv[2], shot->width, shot->height);
    return 2;
  }
  // The picture never holds pure black (colour 0 shows as the background), so the bars are
  // what is black around it.
  int left = window->width, right = -1, top = window->height, bottom = -1;
  for (int y = 0; y < window->height; ++y)
    for (int x = 0; x < window->width; ++x)
      if (!window->black(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {
    std::fputs("the window is all black\n", stderr);
    return 1;
  }
  const int w = right - left + 1, h = bottom - top + 1;
  std::printf("window %d x %d, picture %d x %d at (%d,%d)\n", window->width, window->height, w, h,
              left, top);
  bool ok = true;
  const voltwise::PixelRect expected = voltwise::picture_rect(window->width, window->height);
  if (expected != voltwise::PixelRect{left, top, w, h}) {
    std::fprintf(stderr, "the picture should be %d x %d at (%d,%d)\n", expected.w, expected.h,
                 expected.x, expected.y);
    return 1;
  }
  // The shot's colours back to colour numbers (colour 0 shows as the background, which looks
  // the same either way).
  std::vector<voltwise::Colour> indices(640 * 350);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned char* p = shot->at(x, y);
      int found = -1;
      for (int i = 0; i < 16 && found < 0; ++i) {
        const voltwise::Rgb c = voltwise::kEgaPalette[static_cast<std::size_t>(i)];
        if (c.r == p[0] && c.g == p[1] && c.b == p[2]) found = i;
      }
      if (found < 0) {
        std::fprintf(stderr, "%s: pixel (%d,%d) is not a palette colour\n", argv[2], x, y);
        return 2;
      }
      indices[static_cast<std::size_t>(y * 640 + x)] = static_cast<voltwise::Colour>(found);
    }
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) {
    const voltwise::Rgb c = voltwise::kEgaPalette[i];
    colours[i] = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(w) * h);
  voltwise::scale_picture(indices.data(), colours, scaled.data(), w, w, h);
  long differences = 0;
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* a = window->at(left + x, top + y);
      const std::uint32_t c = scaled[static_cast<std::size_t>(y) * w + x];
      const int b[3] = {static_cast<int>(c >> 16) & 255, static_cast<int>(c >> 8) & 255,
                        static_cast<int>(c) & 255};
      int diff = 0;
      for (int k = 0; k < 3; ++k) diff = std::max(diff, std::abs(a[k] - b[k]));
      worst = std::max(worst, diff);
      if (diff <= tolerance) continue;
      if (++differences <= 10)
        std::fprintf(stderr, "window pixel (%d,%d): #%02X%02X%02X, scaled shot #%02X%02X%02X\n",
                     left + x, top + y, a[0], a[1], a[2], b[0], b[1], b[2]);
    }
  std::printf("largest difference %d a channel\n", worst);
  if (differences > 0) {
    std::fprintf(stderr, "%ld of %d pixels differ by more than %d\n", differences, w * h,
                 tolerance);
    ok = false;
  }
  return ok ? 0 : 1;
}
