// The browser tests' oracle for the picture on a canvas: 640 x 350 colour numbers (one byte each,
// row by row) and the background colour, scaled to W x H by the suite's own sharp-bilinear
// routine with the colours as shown, written as RGB bytes row by row.
//
//   web_scaled_picture INDICES BACKGROUND W H OUT
// Exit status 0, or 2 with one line for a bad argument or file.
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/palette.h"
#include "common/types.h"

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "web_scaled_picture: %s\n", text.c_str());
  return 2;
}

bool to_int(const char* text, int low, int high, int& out) {
  try {
    std::size_t used = 0;
    out = std::stoi(text, &used);
    return text[used] == '\0' && out >= low && out <= high;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return fail("usage: web_scaled_picture INDICES BACKGROUND W H OUT");
  int background = 0, w = 0, h = 0;
  if (!to_int(argv[2], 0, 15, background)) return fail(std::string("bad background ") + argv[2]);
  if (!to_int(argv[3], 1, 8192, w) || !to_int(argv[4], 1, 8192, h))
    return fail(std::string("bad size ") + argv[3] + " x " + argv[4]);
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<voltwise::Colour> indices{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
  if (indices.size() != std::size_t{voltwise::kScreenWidth} * voltwise::kScreenHeight)
    return fail(std::string(argv[1]) + ": not 640 x 350 colour numbers");
  const auto palette = voltwise::displayed_palette(static_cast<voltwise::Colour>(background));
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = (std::uint32_t{palette[i].r} << 16) | (std::uint32_t{palette[i].g} << 8) |
                 std::uint32_t{palette[i].b};
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(w) * h);
  voltwise::scale_picture(indices.data(), colours, scaled.data(), w, w, h);
  std::vector<char> rgb;
  rgb.reserve(scaled.size() * 3);
  for (const std::uint32_t c : scaled) {
    rgb.push_back(static_cast<char>(c >> 16));
    rgb.push_back(static_cast<char>(c >> 8));
    rgb.push_back(static_cast<char>(c));
  }
  std::ofstream out(argv[5], std::ios::binary);
  out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
  if (!out.flush()) return fail(std::string(argv[5]) + ": cannot write");
  return 0;
}
