#include "platform/sdl/presenter.h"

namespace voltwise {

namespace {
// The mark's size and its distance from the window's top left corner.
constexpr int kMarkPx = 12, kMarkMarginPx = 6;
}  // namespace

std::optional<SDL_Rect> recording_mark(const PixelRect& picture) {
  constexpr int kRoom = kMarkPx + 2 * kMarkMarginPx;
  if (picture.x < kRoom && picture.y < kRoom) return std::nullopt;
  return SDL_Rect{kMarkMarginPx, kMarkMarginPx, kMarkPx, kMarkPx};
}

}  // namespace voltwise
