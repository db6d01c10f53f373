// The picture through an SDL renderer: scaled into a streaming texture of the picture's size on
// screen, which the renderer copies one to one into the window.
#pragma once

#include <optional>

#include "common/display/shown_picture.h"
#include "platform/sdl/presenter.h"

namespace voltwise {

class TexturePresenter final : public Presenter {
 public:
  // Takes the renderer and its first texture (of any size).
  TexturePresenter(SDL_Renderer* renderer, SDL_Texture* texture);
  ~TexturePresenter() override;
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;

  void present(const Screen& screen, RecordingMark mark) override;
  void redraw() override { window_dirty_ = true; }
  void lost() override { shown_.forget(); }
  void output_size(int& w, int& h) const override;

 private:
  // Makes the texture w x h unless it is already; false when it cannot be made.
  bool fit_texture(int w, int h);
  // Scales what changed into the texture; false when the texture cannot be written.
  bool update_texture(const Screen& screen);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  // The software renderer keeps the black bars between frames; a graphics card's back buffer
  // is cleared each frame.
  bool software_ = false;
  bool window_dirty_ = true;
  std::optional<PictureScaler> scaler_;
  ShownPicture shown_;  // what the texture holds
};

}  // namespace voltwise
