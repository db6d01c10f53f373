// What a display shows of the 640 x 350 picture, kept so that it sends only what changed: the
// copy of the picture as last shown, the rectangles where a new picture differs from it, and where
// those rectangles reach in the display's own pixels. The window's presenters, the browser's
// canvas and the GIF recorder each keep one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/screen.h"

namespace voltwise {

// Places rectangles side by side in an area `width` pixels wide and `height` rows tall, left to
// right in rows of rectangles each as tall as its tallest: where a display makes a frame's
// changed rectangles together before it puts them in their places. None once one does not fit.
class SideBySide {
 public:
  SideBySide(int width, int height) : width_(width), height_(height) {}
  // The top left corner of a w x h rectangle's place.
  std::optional<std::pair<int, int>> place(int w, int h) {
    if (w > width_) return std::nullopt;
    if (x_ + w > width_) {
      y_ += row_h_;
      x_ = row_h_ = 0;
    }
    if (y_ + h > height_) return std::nullopt;
    const std::pair<int, int> at{x_, y_};
    x_ += w;
    row_h_ = std::max(row_h_, h);
    return at;
  }

 private:
  int width_ = 0, height_ = 0;
  int x_ = 0, y_ = 0, row_h_ = 0;
};

class ShownPicture {
 public:
  // How closely the changes are told: a few rectangles along what changed (a display that
  // redraws each), or the one smallest rectangle around all of it (a GIF frame).
  enum class Detail { Rects, Bounds };

  // Where `pixels`, shown on `background`, differ from the copy: rectangles of the 640 x 350
  // picture, none when nothing changed. The whole picture, as one rectangle, when there is no
  // copy yet, after forget() and on a new background. The copy is left as it was.
  std::span<const PixelRect> compare(const Colour* pixels, int background,
                                     Detail detail = Detail::Rects);
  // Takes `pixels` (those compared last) as shown: only the changed rectangles are copied.
  void keep(const Colour* pixels, int background);
  // Both at once, for a display that draws from the new pixels.
  std::span<const PixelRect> take(const Colour* pixels, int background,
                                  Detail detail = Detail::Rects);
  // The same for a screen; its drawing's generation is kept, for up_to_date(). After a keep of the
  // same screen only where it was drawn since is looked at (Screen::drawn()).
  std::span<const PixelRect> compare(const Screen& screen);
  void keep(const Screen& screen);
  std::span<const PixelRect> take(const Screen& screen);

  // True when the screen is the drawing last taken from it, on the same background: a look
  // that costs no comparison.
  bool up_to_date(const Screen& screen) const {
    return have_ && screen.generation() == generation_ && screen.background() == background_;
  }
  // Whether the last compare gave the whole picture.
  bool whole() const { return whole_; }

  // The last compare's rectangles in a display's pixels, through `scale.reach` (PictureScaler
  // or anything with the same reach): empty ones left out, all of the display when the whole
  // picture changed (the reach of the whole picture).
  template <typename Scale>
  std::span<const PixelRect> reached(const Scale& scale) {
    reached_.clear();
    for (const PixelRect& r : changed_) {
      const PixelRect out = scale.reach(r);
      if (out.w > 0 && out.h > 0) reached_.push_back(out);
    }
    return reached_;
  }

  // The display lost what it showed (a new size, a lost texture): the next compare gives all.
  void forget() {
    have_ = false;
    source_ = nullptr;
  }
  bool has_picture() const { return have_; }
  // The copy: the picture as last shown, and its background (-1 before the first).
  const Colour* pixels() const { return copy_.data(); }
  int background() const { return background_; }

 private:
  std::vector<Colour> copy_ =
      std::vector<Colour>(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  int background_ = -1;
  std::uint64_t generation_ = 0;
  // The screen the copy was last kept from, at generation_ (none when it came from pixels).
  const Screen* source_ = nullptr;
  bool have_ = false;
  bool whole_ = true;
  // Kept from call to call, so that a frame allocates nothing.
  std::vector<PixelRect> changed_;
  std::vector<PixelRect> reached_;
  ChangeFinder finder_;
};

}  // namespace voltwise
