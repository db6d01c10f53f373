// Reads text back from a capture of the window: the picture is the largest 4:3 rectangle of the
// window, centred; each of the 640 x 350 pixels is taken at its centre and matched to the
// nearest palette colour, and each text cell to the glyph of the PC character set whose pixels
// are the cell's foreground.
//
//   read_window_text WINDOW.ppm ROW COLUMN LENGTH     (binary PPM, P6, 8 bits a channel)
// Prints the text ('?' for a cell that is no glyph); exit status 2 for a bad file.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/font.h"
#include "common/palette.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: read_window_text WINDOW.ppm ROW COLUMN LENGTH\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255 ||
      width < 640 || height < 350) {
    std::fprintf(stderr, "%s: not a binary PPM picture of the window\n", argv[1]);
    return 2;
  }
  in.get();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) {
    std::fprintf(stderr, "%s: cut short\n", argv[1]);
    return 2;
  }
  const voltwise::PixelRect r = voltwise::picture_rect(width, height);
  // The colour number at a pixel of the picture; 0 and the background look the same (blue) and
  // both count as background.
  auto colour = [&](int px, int py) {
    const int x = r.x + static_cast<int>((px + 0.5) * r.w / 640);
    const int y = r.y + static_cast<int>((py + 0.5) * r.h / 350);
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    int best = 0, best_d = 1 << 30;
    for (int i = 1; i < 16; ++i) {
      const voltwise::Rgb c = voltwise::kEgaPalette[static_cast<std::size_t>(i)];
      const int d =
          (p[0] - c.r) * (p[0] - c.r) + (p[1] - c.g) * (p[1] - c.g) + (p[2] - c.b) * (p[2] - c.b);
      if (d < best_d) {
        best = i;
        best_d = d;
      }
    }
    return best == 1 ? 0 : best;
  };
  const int row = std::atoi(argv[2]), column = std::atoi(argv[3]), length = std::atoi(argv[4]);
  std::string text;
  for (int c = column; c < column + length; ++c) {
    const int x0 = 8 * (c - 1), y0 = 14 * (row - 1);
    if (x0 < 0 || x0 + 8 > 640 || y0 < 0 || y0 + 14 > 350) break;
    int fg = 0;
    for (int y = 0; y < 14 && fg == 0; ++y)
      for (int x = 0; x < 8 && fg == 0; ++x) fg = colour(x0 + x, y0 + y);
    std::array<std::uint8_t, 14> bits{};
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x)
        if (fg != 0 && colour(x0 + x, y0 + y) == fg)
          bits[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    char ch = '?';
    for (int g = 32; g < 256 && ch == '?'; ++g)
      if (voltwise::kPcFont[static_cast<std::size_t>(g)] == bits) ch = static_cast<char>(g);
    text += ch;
  }
  std::printf("%s\n", text.c_str());
  return 0;
}
