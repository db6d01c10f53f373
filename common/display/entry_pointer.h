// Clicks and taps on a selection list, the same in the window and the browser: the list's entries
// in picture pixels, the entry a press of the main button lands on, and the second press of a
// double click or double tap that opened an entry with its first, which is dropped so that it
// never lands on whatever screen came next.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/display/picture_scaling.h"
#include "common/types.h"

namespace voltwise {

// Where the picture is shown, in the units of the device's pointer (window pixels, CSS pixels).
struct ShownArea {
  double x = 0, y = 0, w = 0, h = 0;
};

// The picture pixel under (x, y), or nothing outside the picture.
std::optional<Point> picture_point(double x, double y, const ShownArea& shown);

class EntryPointer {
 public:
  // A second press this soon and this near the one before makes a double tap, whatever the
  // device counted.
  static constexpr double kDoubleTapMs = 400, kDoubleTapPx = 24;

  struct Press {
    double x = 0, y = 0;  // where, in the pointer's units
    ShownArea shown;      // where the picture is, in the same units
    double t_ms = 0;      // when, on the device's clock
    int clicks = 1;       // as the device counts them: 2 for a double click's second
  };

  // The list now waiting for keys (none: no list); presses begun on an earlier list are told apart.
  void set_entries(std::span<const PixelRect> entries);
  bool has_entries() const { return !entries_.empty(); }

  // The entry the press chooses, or nothing: no list, outside every entry, or the second half of
  // a double click or tap whose first half opened an entry (the list it began on is gone).
  std::optional<int> press(const Press& press);

 private:
  std::vector<PixelRect> entries_;
  std::uint64_t generation_ = 0;
  // The press before: when (the first half's time for a double click), where, on which list.
  double last_t_ms_ = -1e9;
  double last_x_ = 0, last_y_ = 0;
  std::uint64_t last_generation_ = ~std::uint64_t{0};
};

}  // namespace voltwise
