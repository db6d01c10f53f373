// Showing the 640 x 350 picture at any size: its rectangle in an output (the 4:3 shape of the
// screens the suite was made for, each pixel 1.3714 times taller than wide, centred between
// black bars) and sharp-bilinear scaling to that rectangle. The picture is first enlarged by the
// largest whole factor in each direction that still fits (nearest neighbour), then scaled the
// rest of the way linearly, each output pixel averaging what it covers. No source row or column is
// ever lost, and at whole factors the result is exactly nearest neighbour.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/screen.h"
#include "common/types.h"

namespace voltwise {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The largest 4:3 rectangle that fits an output of out_w x out_h pixels, centred.
PixelRect picture_rect(int out_w, int out_h);

// One direction of the scaling: for each output pixel, the source pixels it covers and their
// weights in 256ths (every output pixel's weights add up to 256).
class AxisScale {
 public:
  struct Tap {
    int source = 0;
    int weight = 0;
  };
  AxisScale(int source_px, int output_px);

  int source_px() const { return source_px_; }
  int output_px() const { return static_cast<int>(first_.size()) - 1; }
  // The whole factor of the nearest-neighbour step.
  int factor() const { return factor_; }
  const Tap* begin(int u) const { return taps_.data() + first_[static_cast<std::size_t>(u)]; }
  const Tap* end(int u) const { return taps_.data() + first_[static_cast<std::size_t>(u) + 1]; }

 private:
  int source_px_ = 0;
  int factor_ = 1;
  std::vector<int> first_;
  std::vector<Tap> taps_;
};

// Scales the 640 x 350 colour indices to w x h pixels of the given 32-bit colours (four 8-bit
// channels, blended each on its own); pitch_px is the output's row length in pixels.
void scale_picture(const Colour* pixels, const std::array<std::uint32_t, 16>& colours,
                   std::uint32_t* out, int pitch_px, int w, int h);

// The smallest rectangle holding every pixel where two 640 x 350 pictures differ (empty when
// they are the same).
PixelRect changed_rect(const Colour* before, const Colour* after);

// Where two 640 x 350 pictures differ, as a few rectangles that together hold every changed
// pixel and little else: each strip of kChangeStripWidth columns gives the runs of rows where it
// changed, and runs of neighbouring strips are joined where that adds few unchanged pixels. Two
// changes far apart give two small rectangles rather than one that spans the picture, and a
// moving trace gives narrow rectangles along it. Empty when the pictures are the same.
constexpr int kChangeStripWidth = 8;
std::vector<PixelRect> changed_rects(const Colour* before, const Colour* after);
// The same rectangles, looking only where `after` was drawn since generation `since`: `drawn`
// holds, for each row and each group of kDrawnGroupWidth columns, the generation of the last
// drawing there (Screen::drawn()); `before` is `after` as it stood at generation `since`.
std::vector<PixelRect> changed_rects(const Colour* before, const Colour* after,
                                     const std::uint64_t* drawn, std::uint64_t since);

// changed_rects() for a display that looks frame after frame: its working lists are kept from
// call to call, so that a look allocates nothing once they have grown (in the browser each
// allocation is a call out of the program).
class ChangeFinder {
 public:
  void find(const Colour* before, const Colour* after, std::vector<PixelRect>& rects);
  void find(const Colour* before, const Colour* after, const std::uint64_t* drawn,
            std::uint64_t since, std::vector<PixelRect>& rects);

  // A strip's run of changed rows, and a rectangle of strips being widened.
  struct Run {
    int strip, y0, y1;
  };
  struct Box {
    int s0, s1, y0, y1;  // strips and rows, inclusive
    long area() const { return static_cast<long>(s1 - s0 + 1) * kChangeStripWidth * (y1 - y0 + 1); }
  };
  struct Scratch {
    std::vector<Run> runs, by_strip;
    std::vector<Box> done, active, next;
  };

 private:
  Scratch scratch_;
};

// The same scaling kept ready for one output size and palette, for a display that shows frame
// after frame: it can make just the part of the output that changed source pixels reach.
class PictureScaler {
 public:
  PictureScaler(int w, int h);
  int width() const { return ax_.output_px(); }
  int height() const { return ay_.output_px(); }

  // The output pixels that the source pixels of `source` (a rectangle of the 640 x 350
  // picture) weigh in.
  PixelRect reach(const PixelRect& source) const;
  // Makes the output pixels of `region`; `out` points at the region's top left pixel.
  void scale(const Colour* pixels, const std::array<std::uint32_t, 16>& colours, std::uint32_t* out,
             int pitch_px, const PixelRect& region);

 private:
  void set_colours(const std::array<std::uint32_t, 16>& colours);
  void scale_row(const Colour* src, int u0, int u1, std::uint32_t* out) const;
  // The region when no output pixel blends more than two source columns or rows.
  void scale_two_by_two(const Colour* pixels, std::uint32_t* out, int pitch_px,
                        const PixelRect& region);

  AxisScale ax_;
  AxisScale ay_;
  std::array<std::uint32_t, 16> colours_{};
  bool have_colours_ = false;
  // Two colours blended at each weight a column uses: [weight][second << 4 | first].
  std::vector<std::uint32_t> pairs_;
  std::vector<int> pair_of_weight_;  // index into pairs_ / 256 for each weight 0-256, or -1
  // When no output column covers more than two source columns (the picture is enlarged): where
  // each column reads its two source pixels (bits 0-9) and its table's place in pairs_ (from bit
  // 10), in one word, so that a row reads little besides its pixels.
  static constexpr int kColumnTableShift = 10;
  static int column_read_at(std::uint32_t c) { return static_cast<int>(c & 1023); }
  static std::uint32_t column_table(std::uint32_t c) { return c >> kColumnTableShift; }
  bool two_taps_ = false;
  std::vector<std::uint32_t> columns_;
  // Likewise for rows: no output row blends more than two source rows (a row's two sources are
  // then its first and the next). Each row's first source (bits 0-9) and the next one's weight
  // (from bit 10, 0 for a row of one source) in one word.
  bool two_rows_ = false;
  static constexpr int kRowWeightShift = 10;
  static int row_first(std::uint32_t r) { return static_cast<int>(r & 1023); }
  static int row_weight(std::uint32_t r) { return static_cast<int>(r >> kRowWeightShift); }
  std::vector<std::uint32_t> rows_;
  // The source lines made for a region, kept by the parity of their row: the row and where its
  // line is in scratch_.
  struct MadeLine {
    int source = -1;
    const std::uint32_t* at = nullptr;
  };
  std::vector<std::uint32_t> scratch_;
  // Source pixels are looked at kBlock at a time: block_end_[u] is the end of the columns from u
  // on that only one block makes, when u is the first of them (else -1).
  static constexpr int kBlock = 8;
  std::vector<int> block_end_;
  std::vector<std::uint32_t> lines_;
  std::vector<int> line_of_;
  // For each source column and row: the first and last output pixel it weighs in.
  std::vector<std::pair<int, int>> reach_x_, reach_y_;
};

}  // namespace voltwise
