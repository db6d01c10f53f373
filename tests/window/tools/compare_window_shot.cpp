// Checks a capture of the window against the headless shot of the same run: the picture sits
// centred in the window in 4:3 shape with an integer vertical scale (when the window is tall
// enough), and the colour at the centre of every scaled pixel is the shot's colour there.
//
//   window_shot_compare WINDOW.ppm SHOT.ppm     (binary PPM, P6, 8 bits a channel)
// Exit status 0 when they match, 1 when not (with the first differences), 2 for a bad file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
  if (argc != 3) {
    std::fputs("usage: window_shot_compare WINDOW.ppm SHOT.ppm\n", stderr);
    return 2;
  }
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
  if (window->height >= 350 && h % 350 != 0) {
    std::fprintf(stderr, "picture height %d is not a whole multiple of 350\n", h);
    ok = false;
  }
  if (std::abs(w - std::lround(h * 4.0 / 3.0)) > 1) {
    std::fprintf(stderr, "picture %d x %d is not in 4:3 shape\n", w, h);
    ok = false;
  }
  if (std::abs(left - (window->width - 1 - right)) > 1 ||
      std::abs(top - (window->height - 1 - bottom)) > 1) {
    std::fprintf(stderr, "picture is not centred in the window\n");
    ok = false;
  }
  long differences = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const int wx = left + static_cast<int>(std::floor((x + 0.5) * w / 640.0));
      const int wy = top + static_cast<int>(std::floor((y + 0.5) * h / 350.0));
      const unsigned char* a = window->at(wx, wy);
      const unsigned char* b = shot->at(x, y);
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
      if (++differences <= 10)
        std::fprintf(stderr,
                     "pixel (%d,%d) at (%d,%d) in the window: #%02X%02X%02X, shot #%02X%02X%02X\n",
                     x, y, wx, wy, a[0], a[1], a[2], b[0], b[1], b[2]);
    }
  if (differences > 0) {
    std::fprintf(stderr, "%ld of 224000 pixels differ\n", differences);
    ok = false;
  }
  return ok ? 0 : 1;
}
