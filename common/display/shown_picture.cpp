/*
 * Finds where a new picture differs from the copy last shown, then brings the copy up to date by
 * copying just those rectangles. Compare leaves its result in changed_, which keep relies on, so
 * keep must follow a compare of the same pixels.
 */
#include "common/display/shown_picture.h"

#include <cstring>

namespace voltwise {

std::span<const PixelRect> ShownPicture::compare(const Colour* pixels, int background,
                                                 Detail detail) {
  changed_.clear();
  whole_ = !have_ || background != background_;
  if (whole_) {
    changed_.push_back({0, 0, kScreenWidth, kScreenHeight});
  } else if (detail == Detail::Bounds) {
    if (const PixelRect r = changed_rect(copy_.data(), pixels); r.w > 0) changed_.push_back(r);
  } else {
    finder_.find(copy_.data(), pixels, changed_);
  }
  return changed_;
}

void ShownPicture::keep(const Colour* pixels, int background) {
  // Skipped when the caller passes the copy itself, since memcpy must not be given overlapping
  // memory.
  if (pixels != copy_.data()) {
    for (const PixelRect& r : changed_)
      for (int y = r.y; y < r.y + r.h; ++y) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * kScreenWidth + r.x;
        std::memcpy(copy_.data() + at, pixels + at, static_cast<std::size_t>(r.w));
      }
  }
  background_ = background;
  have_ = true;
  // Pixels from elsewhere break the link to a screen's generation, so the next screen compare
  // looks at the full picture.
  source_ = nullptr;
}

std::span<const PixelRect> ShownPicture::take(const Colour* pixels, int background, Detail detail) {
  compare(pixels, background, detail);
  keep(pixels, background);
  return changed_;
}

std::span<const PixelRect> ShownPicture::compare(const Screen& screen) {
  // The shorter search needs the copy to come from this very screen, on the same background, at a
  // generation not later than its present one.
  if (source_ != &screen || !have_ || screen.background() != background_ ||
      screen.generation() < generation_)
    return compare(screen.pixels().data(), screen.background());
  whole_ = false;
  finder_.find(copy_.data(), screen.pixels().data(), screen.drawn().data(), generation_, changed_);
  return changed_;
}

void ShownPicture::keep(const Screen& screen) {
  keep(screen.pixels().data(), screen.background());
  generation_ = screen.generation();
  // Set after the inner keep, which clears it.
  source_ = &screen;
}

std::span<const PixelRect> ShownPicture::take(const Screen& screen) {
  compare(screen);
  keep(screen);
  return changed_;
}

}  // namespace voltwise
