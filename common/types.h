// Value types shared by the run-time and the pages.
#pragma once

#include <cstdint>
#include <vector>

namespace voltwise {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 14;

// A colour index of the 16-colour palette, 0 to 15.
using Colour = std::uint8_t;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A captured rectangle of colour indices, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;
  Colour at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// How put_image combines an image with the screen.
enum class PutAction { Or, Complement, Xor };

// Whether print_text moves the cursor to the start of the next row afterwards.
enum class Break { No, Yes };

}  // namespace voltwise
