// The picture straight into an X shared-memory image of the window's size (MIT-SHM), put on the
// window a rectangle at a time: as the window's own pixels (surface_presenter.h), but without the
// round trip SDL makes to the X server after every update (it waits until the server has done
// it). Each frame's puts are sent at once and the next frame is made while the server works. A
// frame's changed rectangles are made side by side in a staging area of the image, below the
// window's rows, which is written again only once the server has said it is done with it;
// otherwise they are made in their places, where a pixel changed before the server has copied the
// previous frame is put again by this frame, so what the window shows always ends as the picture.
// Only the X connection's own display: where the server cannot share memory with the program
// (another machine, MIT-SHM absent) or the window's pixels are not 32-bit true colour, none is
// made and the window's pixels serve.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <vector>

#include "common/display/shown_picture.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/surface_presenter.h"

namespace voltwise {

class SharedImagePresenter final : public Presenter {
 public:
  // None where the window is not on an X display that shares memory with the program.
  static std::unique_ptr<SharedImagePresenter> open(SDL_Window* window);
  ~SharedImagePresenter() override;
  SharedImagePresenter(const SharedImagePresenter&) = delete;
  SharedImagePresenter& operator=(const SharedImagePresenter&) = delete;

  void present(const Screen& screen, RecordingMark mark) override;
  void redraw() override {
    window_dirty_ = true;
    if (fallback_) fallback_->redraw();
  }
  void lost() override {
    window_dirty_ = true;
    if (fallback_) fallback_->lost();
  }
  void output_size(int& w, int& h) const override;

 private:
  struct X;  // the X connection's parts, kept out of this header
  SharedImagePresenter(SDL_Window* window, std::unique_ptr<X> x);
  // An image of w x h pixels in place of the one there is; false when none could be made.
  bool make_image(int w, int h);
  void free_image();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<X> x_;
  bool window_dirty_ = true;
  std::optional<PictureScaler> scaler_;
  ShownPicture shown_;  // what the image holds
  // A frame's puts: of rectangles made in their places, and of those made in a staging area at
  // (src_x, src_y) to their places.
  struct Band {
    int x, y, w, h;
  };
  struct Put {
    int src_x, src_y;
    Band to;
  };
  std::vector<Band> in_place_;
  std::vector<Put> staged_;
  // The image holds the window's rows, then the staging areas of staging_rows_ each.
  static constexpr int kStagingAreas = 4;
  static constexpr int kStagingRows = 128;
  int window_h_ = 0;
  int staging_rows_ = 0;
  int next_area_ = 0;
  // Whether the window's rows of the image hold the whole picture as shown.
  bool image_whole_ = false;
  // The window's own pixels, once no image of the window's new size could be made (the
  // system's shared memory used up): the picture goes on showing, as without MIT-SHM.
  std::optional<SurfacePresenter> fallback_;
};

}  // namespace voltwise
