// The picture for the page's 2D canvas (display.js), made in the program rather than on the page:
// the changed parts of the 640 x 350 colour indices, scaled by the suite's own routine into RGBA
// pixels of the canvas's size kept here, which the page puts on the canvas straight from the
// program's memory, changed rectangles only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/display/packed_palette.h"
#include "common/display/picture_scaling.h"
#include "common/display/shown_picture.h"
#include "common/screen.h"
#include "common/types.h"

namespace voltwise {

class CanvasPicture {
 public:
  // Brings the w x h pixels up to date with the 640 x 350 colour indices shown on `background`
  // (all of them at a new size or background): returns how many rectangles of them changed.
  // Without pixels it makes the last picture again, at w x h. Each rectangle is made into the
  // pixels at a place of its own, packed with the others from the top left (see rects()).
  int update(const Colour* pixels, int background, int w, int h);
  // The screen whose pixels the updates are given: its record of where it was drawn spares
  // comparing the rest of the picture.
  void showing(const Screen& screen) { screen_ = &screen; }

  // For a display that scales on its own (WebGL): takes the colour indices as shown and gives
  // how many rows changed, from the first row changed (rects()[1]); 0 for none.
  int rows(const Colour* pixels, int background);

  // w x h pixels, four bytes each in the order red, green, blue, alpha.
  const std::uint32_t* pixels() const { return out_.data(); }
  // The changed rectangles of the last update, six numbers each: x, y, w, h on the canvas, and
  // where in pixels() the rectangle was made (its top left). Of rows(): x, y, w, h.
  const std::int32_t* rects() const { return rects_.data(); }
  // The 16 colours shown on `background`, four bytes each as the pixels have them (for WebGL's
  // palette texture).
  const std::uint32_t* palette(int background) {
    palette_ = packed_palette(background, kRgbaBytesLayout);
    return palette_.data();
  }

 private:
  struct Placed {
    int x = 0, y = 0;
  };
  // Where in out_ each rectangle is made.
  void place(std::span<const PixelRect> rects, int w, int h);

  const Screen* screen_ = nullptr;
  std::optional<PictureScaler> scaler_;
  std::vector<std::uint32_t> out_;
  ShownPicture shown_;
  // Kept from call to call: with no local that needs destroying, the calls of a frame go
  // straight to their functions, not out through the browser's exception handling and back.
  std::vector<std::int32_t> rects_;
  std::vector<Placed> placed_;
  std::vector<std::size_t> order_;
  PackedPalette palette_{};
};

}  // namespace voltwise
