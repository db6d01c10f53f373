// Screenshots: the screen as a 640 x 350 palette PNG whose pixel values are the colour numbers,
// or scaled to another size as it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/screen.h"

namespace voltwise {

// The error line names the file.
Result<void> write_png_shot(const Screen& screen, const std::string& path);

// The screen as shown, scaled to w x h as the window shows it (sharp-bilinear), as an RGB PNG.
Result<void> write_png_scaled(const Screen& screen, int w, int h, const std::string& path);

// Writes w x h pixels of 0x00RRGGBB colours, row by row, as an RGB PNG (the picture as shown).
Result<void> write_png_rgb(const std::uint32_t* pixels, int w, int h, const std::string& path);

// Reads a shot back: colour numbers row by row.
struct ShotPixels {
  int width = 0, height = 0;
  std::vector<Colour> pixels;
};
Result<ShotPixels> read_png_shot(const std::string& path);

}  // namespace voltwise
