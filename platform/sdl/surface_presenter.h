// The picture straight into the window's own pixels, where no graphics card draws: scaled into
// the window surface and only the changed rectangles sent to the display, so that nothing copies
// the whole picture each frame. Needs a surface of 32-bit pixels (every X display of today).
#pragma once

#include <optional>

#include "common/display/shown_picture.h"
#include "platform/sdl/presenter.h"

namespace voltwise {

class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

  // Whether the window's pixels can be written this way.
  static bool usable(SDL_Window* window);

  void present(const Screen& screen, RecordingMark mark) override;
  void redraw() override { window_dirty_ = true; }
  void lost() override { window_dirty_ = true; }
  void output_size(int& w, int& h) const override;

 private:
  SDL_Window* window_ = nullptr;
  const void* shown_surface_ = nullptr;  // the window surface last drawn on
  bool window_dirty_ = true;
  std::optional<PictureScaler> scaler_;
  ShownPicture shown_;  // what the surface holds
  std::vector<SDL_Rect> sent_;
};

}  // namespace voltwise
