/*
 * Turns a press on the shown picture into the index of the list entry under it. press scales the
 * point with picture_point and returns the first entry that contains it. The generation that
 * set_entries advances tells a repeated press on the same list from one begun on an earlier list.
 */
#include "common/display/entry_pointer.h"

#include <cmath>

namespace voltwise {

std::optional<Point> picture_point(double x, double y, const ShownArea& shown) {
  if (shown.w <= 0 || shown.h <= 0) return std::nullopt;
  const double px = std::floor((x - shown.x) * kScreenWidth / shown.w);
  const double py = std::floor((y - shown.y) * kScreenHeight / shown.h);
  // Flooring first turns -0.5 into -1, so a point just left of the picture is refused, not
  // truncated to column 0; the negated test refuses NaN too.
  if (!(px >= 0 && py >= 0 && px < kScreenWidth && py < kScreenHeight)) return std::nullopt;
  return Point{static_cast<int>(px), static_cast<int>(py)};
}

void EntryPointer::set_entries(std::span<const PixelRect> entries) {
  entries_.assign(entries.begin(), entries.end());
  ++generation_;
}

std::optional<int> EntryPointer::press(const Press& press) {
  if (entries_.empty()) return std::nullopt;
  const bool second = press.clicks >= 2;
  const bool tapped = std::hypot(press.x - last_x_, press.y - last_y_) < kDoubleTapPx &&
                      press.t_ms - last_t_ms_ < kDoubleTapMs;
  if ((second || tapped) && last_generation_ != generation_) return std::nullopt;
  if (!second) last_t_ms_ = press.t_ms;
  last_x_ = press.x;
  last_y_ = press.y;
  last_generation_ = generation_;
  const std::optional<Point> at = picture_point(press.x, press.y, press.shown);
  if (!at) return std::nullopt;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].contains(at->x, at->y)) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace voltwise
