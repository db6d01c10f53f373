/*
 * Each present takes the window surface afresh, lets shown_ find what changed, scales those
 * regions into the surface and sends the same rectangles to the display. Setting window_dirty_
 * makes shown_ forget its picture, so the next pass redraws everything. The flag is cleared only
 * at the end, so a failed lock leaves the redraw pending.
 */
#include "platform/sdl/surface_presenter.h"

#include <algorithm>
#include <cstdint>

#include "common/display/packed_palette.h"

namespace voltwise {

bool SurfacePresenter::usable(SDL_Window* window) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  return surface != nullptr && surface->format->BytesPerPixel == 4;
}

void SurfacePresenter::output_size(int& w, int& h) const {
  w = h = 0;
  if (const SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    w = surface->w;
    h = surface->h;
  }
}

void SurfacePresenter::present(const Screen& screen, RecordingMark mark) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
  // A new surface (the window changed size) holds nothing of the last picture.
  if (surface != shown_surface_) {
    shown_surface_ = surface;
    window_dirty_ = true;
  }
  const PixelRect r = picture_rect(surface->w, surface->h);
  if (r.w <= 0 || r.h <= 0) return;
  if (!scaler_ || scaler_->width() != r.w || scaler_->height() != r.h) {
    scaler_.emplace(r.w, r.h);
    window_dirty_ = true;
  }
  if (window_dirty_) shown_.forget();
  if (shown_.up_to_date(screen)) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  shown_.compare(screen);
  const bool whole = shown_.whole();
  // Blackens the bars around the picture; this must come before the scaling, which it would
  // otherwise wipe out.
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  // The palette in the window's own pixel layout: the scaler mixes each byte on its own.
  const SDL_PixelFormat& format = *surface->format;
  const auto colours = packed_palette(
      screen.background(), PixelLayout{format.Rshift, format.Gshift, format.Bshift, format.Amask});
  // Pitch counts bytes but the pointer below steps in 4-byte pixels: 2560 bytes are 640 pixels.
  const int pitch_px = surface->pitch / 4;
  sent_.clear();
  for (const PixelRect& region : shown_.reached(*scaler_)) {
    // Regions are relative to the picture, so its corner r.x, r.y is added.
    auto* at = static_cast<std::uint32_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(r.y + region.y) * pitch_px + r.x + region.x;
    scaler_->scale(screen.pixels().data(), colours, at, pitch_px, region);
    add_to_bands(sent_, SDL_Rect{r.x + region.x, r.y + region.y, region.w, region.h});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // Drawn last to lie over the picture, and only on a whole pass, which sends the full window, so
  // sent_ needs no entry for it.
  if (const auto at = mark == RecordingMark::Shown ? recording_mark(r) : std::nullopt; at && whole)
    SDL_FillRect(surface, &*at, SDL_MapRGB(surface->format, 0xFF, 0x20, 0x20));
  shown_.keep(screen);
  if (whole)
    SDL_UpdateWindowSurface(window_);
  else if (!sent_.empty())
    SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
  window_dirty_ = false;
}

}  // namespace voltwise
