#include "platform/sdl/texture_presenter.h"

#include <algorithm>
#include <cstdint>

#include "common/display/packed_palette.h"

namespace voltwise {

TexturePresenter::TexturePresenter(SDL_Renderer* renderer, SDL_Texture* texture)
    : renderer_(renderer), texture_(texture) {
  SDL_RendererInfo info{};
  software_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &texture_w_, &texture_h_);
}

TexturePresenter::~TexturePresenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

void TexturePresenter::output_size(int& w, int& h) const {
  w = h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
}

bool TexturePresenter::fit_texture(int w, int h) {
  // The texture is shown one to one: no scaling by the renderer.
  if (texture_ && w == texture_w_ && h == texture_h_) return true;
  SDL_Texture* made =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!made) return false;
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_NONE);
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = made;
  texture_w_ = w;
  texture_h_ = h;
  shown_.forget();
  return true;
}

bool TexturePresenter::update_texture(const Screen& screen) {
  // Only what the changed pixels reach is made again, while the rest of the texture stands.
  shown_.compare(screen);
  const auto regions = shown_.reached(*scaler_);
  if (!regions.empty()) {
    // One lock around them all (the texture keeps what lies between), each made in its place.
    int x0 = regions[0].x, y0 = regions[0].y, x1 = x0, y1 = y0;
    for (const PixelRect& region : regions) {
      x0 = std::min(x0, region.x);
      y0 = std::min(y0, region.y);
      x1 = std::max(x1, region.x + region.w);
      y1 = std::max(y1, region.y + region.h);
    }
    const SDL_Rect lock{x0, y0, x1 - x0, y1 - y0};
    void* data = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &lock, &data, &pitch) != 0) {
      shown_.forget();  // made whole at the next look
      return false;
    }
    const int pitch_px = pitch / static_cast<int>(sizeof(std::uint32_t));
    const auto colours = packed_palette(screen.background(), kArgbLayout);
    for (const PixelRect& region : regions)
      scaler_->scale(screen.pixels().data(), colours,
                     static_cast<std::uint32_t*>(data) +
                         static_cast<std::ptrdiff_t>(region.y - y0) * pitch_px + region.x - x0,
                     pitch_px, region);
    SDL_UnlockTexture(texture_);
  }
  shown_.keep(screen);
  return true;
}

void TexturePresenter::present(const Screen& screen, RecordingMark mark) {
  if (shown_.up_to_date(screen) && !window_dirty_) return;
  int out_w = 0, out_h = 0;
  output_size(out_w, out_h);
  const PixelRect r = picture_rect(out_w, out_h);
  if (r.w <= 0 || r.h <= 0) return;
  // The picture is scaled here, by the same routine as everywhere else, and shown one to one.
  if (!fit_texture(r.w, r.h)) return;  // shown again at the next change
  if (!scaler_ || scaler_->width() != r.w || scaler_->height() != r.h) {
    scaler_.emplace(r.w, r.h);
    shown_.forget();
  }
  if (!shown_.up_to_date(screen) && !update_texture(screen)) return;
  // A graphics card's back buffer starts undefined each frame; the software renderer's keeps
  // the bars until the window changes.
  if (!software_ || window_dirty_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect dest{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  if (const auto at = mark == RecordingMark::Shown ? recording_mark(r) : std::nullopt) {
    SDL_SetRenderDrawColor(renderer_, 0xFF, 0x20, 0x20, 255);
    SDL_RenderFillRect(renderer_, &*at);
  }
  SDL_RenderPresent(renderer_);
  window_dirty_ = false;
}

}  // namespace voltwise
