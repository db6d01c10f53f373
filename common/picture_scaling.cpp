/*
 * Scales the screen's palette picture to 32-bit pixels as if it were first enlarged by a whole
 * factor and then area-averaged to the output size. AxisScale works out, for one axis, which
 * source pixels feed each output pixel and with what weights. scale_picture builds one per axis,
 * has scale_row scale source rows across on demand, and blends the results down into output rows.
 */
#include "common/picture_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace voltwise {

PixelRect picture_rect(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return {};
  // The largest 4:3 rectangle that fits, centred: 1000 by 600 gives h = min(600, 750) = 600, w =
  // 800 and a left edge at 100.
  const int h = std::max(1, std::min(out_h, out_w * 3 / 4));
  const int w = std::clamp(static_cast<int>(std::lround(h * 4.0 / 3.0)), 1, out_w);
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

AxisScale::AxisScale(int source_px, int output_px) : source_px_(std::max(source_px, 1)) {
  const long long d = std::max(output_px, 0);
  factor_ = std::max(1, static_cast<int>(d / source_px_));
  // Lengths in 1/d of a pixel of the enlarged picture, so that every overlap is a whole number:
  // output pixel u covers [u * enlarged, (u + 1) * enlarged), enlarged pixel j covers
  // [j * d, (j + 1) * d).
  const long long enlarged = static_cast<long long>(source_px_) * factor_;
  // The taps of output pixel u run from first_[u] up to first_[u + 1], hence one entry more than
  // there are pixels.
  first_.reserve(static_cast<std::size_t>(d) + 1);
  first_.push_back(0);
  std::vector<std::pair<int, long long>> overlaps;
  for (long long u = 0; u < d; ++u) {
    const long long a = u * enlarged, b = a + enlarged;
    overlaps.clear();
    for (long long j = a / d; j * d < b; ++j) {
      const long long overlap = std::min(b, (j + 1) * d) - std::max(a, j * d);
      const int source = static_cast<int>(j / factor_);
      // Enlarged pixels of one source pixel follow each other, so comparing with the last entry is
      // enough to merge them.
      if (!overlaps.empty() && overlaps.back().first == source)
        overlaps.back().second += overlap;
      else
        overlaps.emplace_back(source, overlap);
    }
    // Rounded as running totals, so the weights add up to exactly 256.
    long long so_far = 0;
    int given = 0;
    for (const auto& [source, overlap] : overlaps) {
      so_far += overlap;
      // Three equal thirds give the totals 85, 171 and 256, so the weights are 85, 86 and 85; a
      // share that rounds to nothing gets no tap.
      const int total = static_cast<int>((so_far * 256 + enlarged / 2) / enlarged);
      if (total > given) taps_.push_back({source, total - given});
      given = total;
    }
    first_.push_back(static_cast<int>(taps_.size()));
  }
}

namespace {

// The weighted sum of colours, each 8-bit channel on its own.
struct Blend {
  std::uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  void add(std::uint32_t c, int w) {
    const auto uw = static_cast<std::uint32_t>(w);
    c0 += (c & 0xFF) * uw;
    c1 += ((c >> 8) & 0xFF) * uw;
    c2 += ((c >> 16) & 0xFF) * uw;
    c3 += (c >> 24) * uw;
  }
  std::uint32_t result() const {
    // Adding 128 rounds to nearest. With weights that add up to 256 a channel reaches at most
    // 65280 + 128, which shifts down to 255.
    return ((c0 + 128) >> 8) | (((c1 + 128) >> 8) << 8) | (((c2 + 128) >> 8) << 16) |
           (((c3 + 128) >> 8) << 24);
  }
};

void scale_row(const Colour* src, const std::array<std::uint32_t, 16>& colours,
               const AxisScale& ax, std::uint32_t* out) {
  const int w = ax.output_px();
  for (int u = 0; u < w; ++u) {
    const AxisScale::Tap* t = ax.begin(u);
    const AxisScale::Tap* e = ax.end(u);
    // A lone tap carries the full weight of 256, so copying the colour gives what the blend would.
    if (e - t == 1) {
      out[u] = colours[src[t->source] & 15];
      continue;
    }
    Blend b;
    for (; t != e; ++t) b.add(colours[src[t->source] & 15], t->weight);
    out[u] = b.result();
  }
}

}  // namespace

void scale_picture(const Colour* pixels, const std::array<std::uint32_t, 16>& colours,
                   std::uint32_t* out, int pitch_px, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const AxisScale ax(kScreenWidth, w);
  const AxisScale ay(kScreenHeight, h);
  // Source rows scaled across, kept while the output rows that blend them are made.
  std::size_t slots = 2;
  for (int v = 0; v < h; ++v)
    slots = std::max(slots, static_cast<std::size_t>(ay.end(v) - ay.begin(v)) + 1);
  const auto width = static_cast<std::size_t>(w);
  std::vector<std::uint32_t> lines(slots * width);
  std::vector<int> line_of(slots, -1);
  const auto line = [&](int y) -> const std::uint32_t* {
    const std::size_t slot = static_cast<std::size_t>(y) % slots;
    std::uint32_t* l = lines.data() + slot * width;
    // Source rows that lie `slots` apart share a slot; line_of tells whether it still holds row y,
    // and if so the row is not scaled again.
    if (line_of[slot] != y) {
      scale_row(pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth, colours, ax, l);
      line_of[slot] = y;
    }
    return l;
  };
  std::vector<std::pair<const std::uint32_t*, int>> rows;
  int previous_single = -1;
  for (int v = 0; v < h; ++v) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(v) * pitch_px;
    const AxisScale::Tap* t = ay.begin(v);
    const AxisScale::Tap* e = ay.end(v);
    if (e - t == 1) {
      if (t->source == previous_single)
        std::memcpy(row, row - pitch_px, sizeof(std::uint32_t) * width);
      else
        std::memcpy(row, line(t->source), sizeof(std::uint32_t) * width);
      previous_single = t->source;
      continue;
    }
    // A blended row is no copy of a single source row, so the next output row must not be copied
    // from it.
    previous_single = -1;
    rows.clear();
    for (const AxisScale::Tap* i = t; i != e; ++i) rows.emplace_back(line(i->source), i->weight);
    for (int u = 0; u < w; ++u) {
      Blend b;
      for (const auto& [l, weight] : rows) b.add(l[u], weight);
      row[u] = b.result();
    }
  }
}

}  // namespace voltwise
