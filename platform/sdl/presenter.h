// How the window shows the picture: scaled by the suite's own routine (picture_scaling.h) into
// the largest 4:3 rectangle of the window, between black bars, only what changed made again and
// sent. One class for each way of getting pixels to the display: a renderer's texture
// (texture_presenter.h), or the window's own pixels (surface_presenter.h).
#pragma once

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/screen.h"

namespace voltwise {

// Whether the red mark of a running recording shows beside the picture.
enum class RecordingMark { None, Shown };

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Shows the screen, sending only what changed since it was last shown (nothing when nothing
  // did and the window needs nothing drawn again).
  virtual void present(const Screen& screen, RecordingMark mark) = 0;
  // The window must be drawn again whole (exposed, resized, the mark came or went).
  virtual void redraw() = 0;
  // What the display kept is gone (a graphics device reset): the picture is made again whole.
  virtual void lost() = 0;
  // The window's size in the pixels the picture is drawn in (more than its size in window
  // coordinates on a high-density display).
  virtual void output_size(int& w, int& h) const = 0;
};

// Adds a rectangle just made to those to send: the rectangles of one band of rows go to the
// display as one (any rectangle type with x, y, w and h).
template <typename Rect>
void add_to_bands(std::vector<Rect>& sent, const Rect& made) {
  if (!sent.empty() && sent.back().y == made.y && sent.back().h == made.h) {
    Rect& band = sent.back();
    const int right = std::max(band.x + band.w, made.x + made.w);
    band.x = std::min(band.x, made.x);
    band.w = right - band.x;
  } else {
    sent.push_back(made);
  }
}

// The red mark's place, with the picture at `picture` in the output, if the bar beside or above
// the picture leaves room for it (otherwise the title carries it).
std::optional<SDL_Rect> recording_mark(const PixelRect& picture);

}  // namespace voltwise
