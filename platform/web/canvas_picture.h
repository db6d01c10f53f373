// The picture for the page's 2D canvas (display.js), made in the program rather than on the page:
// the changed parts of the 640 x 350 colour indices, scaled by the suite's own routine into RGBA
// pixels of the canvas's size kept here, which the page puts on the canvas straight from the
// program's memory, changed rectangles only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/types.h"

namespace voltwise {

class CanvasPicture {
 public:
  // Brings the w x h pixels up to date with the 640 x 350 colour indices shown on `background`
  // (all of them at a new size or background): returns how many rectangles of them changed.
  // Without pixels it makes the last picture again, at w x h.
  int update(const Colour* pixels, int background, int w, int h);

  // w x h pixels, four bytes each in the order red, green, blue, alpha.
  const std::uint32_t* pixels() const { return out_.data(); }
  // The changed rectangles of the last update: x, y, w, h each.
  const std::int32_t* rects() const { return rects_.data(); }

 private:
  std::optional<PictureScaler> scaler_;
  std::vector<std::uint32_t> out_;
  std::vector<Colour> shown_;
  int shown_background_ = -1;
  // Kept from call to call: with no local that needs destroying, the calls of a frame go
  // straight to their functions, not out through the browser's exception handling and back.
  std::vector<PixelRect> regions_;
  std::vector<std::int32_t> rects_;
};

}  // namespace voltwise
