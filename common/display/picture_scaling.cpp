#include "common/display/picture_scaling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace voltwise {

PixelRect picture_rect(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return {};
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
  first_.reserve(static_cast<std::size_t>(d) + 1);
  first_.push_back(0);
  std::vector<std::pair<int, long long>> overlaps;
  for (long long u = 0; u < d; ++u) {
    const long long a = u * enlarged, b = a + enlarged;
    overlaps.clear();
    for (long long j = a / d; j * d < b; ++j) {
      const long long overlap = std::min(b, (j + 1) * d) - std::max(a, j * d);
      const int source = static_cast<int>(j / factor_);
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
      const int total = static_cast<int>((so_far * 256 + enlarged / 2) / enlarged);
      if (total > given) taps_.push_back({source, total - given});
      given = total;
    }
    first_.push_back(static_cast<int>(taps_.size()));
  }
}

namespace {

// For each source pixel of an axis, the first and last output pixel it weighs in ({-1, -1} when
// none: a source pixel is never left out, but an empty output has no pixels).
std::vector<std::pair<int, int>> reach_of(const AxisScale& axis) {
  std::vector<std::pair<int, int>> reach(static_cast<std::size_t>(axis.source_px()), {-1, -1});
  for (int u = 0; u < axis.output_px(); ++u)
    for (const AxisScale::Tap* t = axis.begin(u); t != axis.end(u); ++t) {
      auto& [lo, hi] = reach[static_cast<std::size_t>(t->source)];
      if (lo < 0) lo = u;
      hi = u;
    }
  return reach;
}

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
    return ((c0 + 128) >> 8) | (((c1 + 128) >> 8) << 8) | (((c2 + 128) >> 8) << 16) |
           (((c3 + 128) >> 8) << 24);
  }
};

// a weighing 256 - wb and b weighing wb, two channels a multiplication: the same sums as Blend.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t wb) {
  const std::uint32_t wa = 256 - wb;
  const std::uint32_t even =
      (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t odd =
      (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb + 0x00800080u) & 0xFF00FF00u;
  return even | odd;
}

// Two lines of colours blended, b weighing wb 256ths: byte by byte, the same sums as mix().
void mix_lines(const std::uint32_t* a, const std::uint32_t* b, int wb, std::uint32_t* out,
               std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time, each byte widened to 16 bits (a byte times a weight of at most 256,
  // plus the other's and the rounding, stays below 65536).
  const __m128i zero = _mm_setzero_si128();
  const __m128i wa16 = _mm_set1_epi16(static_cast<short>(256 - wb));
  const __m128i wb16 = _mm_set1_epi16(static_cast<short>(wb));
  const __m128i half = _mm_set1_epi16(128);
  const auto mixed = [&](__m128i pa, __m128i pb) {
    const __m128i sum =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pa, wa16), _mm_mullo_epi16(pb, wb16)), half);
    return _mm_srli_epi16(sum, 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = mixed(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i hi = mixed(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) out[i] = mix(a[i], b[i], static_cast<std::uint32_t>(wb));
#else
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* po = reinterpret_cast<std::uint8_t*>(out);
  const auto wb16 = static_cast<std::uint16_t>(wb), wa16 = static_cast<std::uint16_t>(256 - wb);
  for (; i < n * 4; ++i)
    po[i] = static_cast<std::uint8_t>(
        static_cast<std::uint16_t>(pa[i] * wa16 + pb[i] * wb16 + 128) >> 8);
#endif
}

// Whether two runs of n pixels match, for the short runs of a narrow region: eight at a time
// (the last eight overlapping the ones before), without a call.
inline bool same_pixels(const Colour* a, const Colour* b, std::size_t n) {
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  const auto word = [](const Colour* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (word(a + i) != word(b + i)) return false;
  return word(a + n - 8) == word(b + n - 8);
}

}  // namespace

PictureScaler::PictureScaler(int w, int h)
    : ax_(kScreenWidth, std::max(w, 0)),
      ay_(kScreenHeight, std::max(h, 0)),
      pair_of_weight_(257, -1) {
  // Every column of an enlarged picture reads two neighbouring source pixels in one load and
  // looks their colour up in the table of its weight: a one-source column reads the table of
  // weight 0 (its first colour unmixed), or, at the picture's last source column, which has no
  // neighbour to its right, the one before with the table of weight 256 (the second unmixed).
  int tables = 1;
  pair_of_weight_[0] = 0;
  two_taps_ = true;
  // The source pixels each column weighs, for the blocks below.
  std::vector<std::pair<int, int>> sources;
  for (int u = 0; u < ax_.output_px(); ++u) {
    const AxisScale::Tap* t = ax_.begin(u);
    const std::ptrdiff_t n = ax_.end(u) - t;
    if (n > 2 || (n == 2 && t[1].source != t[0].source + 1)) two_taps_ = false;
    if (n > 2) continue;
    int read_at = t[0].source;
    int weight = n == 2 ? t[1].weight : 0;
    if (n == 1 && read_at == kScreenWidth - 1) {
      read_at -= 1;
      weight = 256;
    }
    int& at = pair_of_weight_[static_cast<std::size_t>(weight)];
    if (at < 0) at = tables++;
    const auto table = static_cast<std::uint32_t>(at * 256);
    columns_.push_back(static_cast<std::uint32_t>(read_at) | table << kColumnTableShift);
    sources.emplace_back(t[0].source, t[n - 1].source);
  }
  if (!two_taps_) columns_.clear();
  // The columns made from one block of source pixels alone: where the block is one colour they
  // are that colour, whatever their weights.
  block_end_.assign(columns_.size(), -1);
  for (std::size_t u = 0; u < columns_.size();) {
    const int block = sources[u].first / kBlock;
    std::size_t e = u;
    while (e < columns_.size() && sources[e].first / kBlock == block &&
           sources[e].second / kBlock == block)
      ++e;
    if (e > u + 1) block_end_[u] = static_cast<int>(e);
    u = std::max(e, u + 1);
  }
  two_rows_ = true;
  for (int v = 0; v < ay_.output_px(); ++v) {
    const AxisScale::Tap* t = ay_.begin(v);
    const std::ptrdiff_t n = ay_.end(v) - t;
    if (n > 2 || (n == 2 && t[1].source != t[0].source + 1)) two_rows_ = false;
    rows_.push_back(static_cast<std::uint32_t>(t[0].source) |
                    static_cast<std::uint32_t>(n == 2 ? t[1].weight : 0) << kRowWeightShift);
  }
  if (!two_rows_) rows_.clear();
  scratch_.resize(2 * static_cast<std::size_t>(ax_.output_px()));
  pairs_.resize(static_cast<std::size_t>(tables) * 256);
  std::size_t slots = 2;
  for (int v = 0; v < ay_.output_px(); ++v)
    slots = std::max(slots, static_cast<std::size_t>(ay_.end(v) - ay_.begin(v)) + 1);
  // A power of two, so that a row finds its slot with a mask rather than a division.
  while ((slots & (slots - 1)) != 0) ++slots;
  lines_.resize(slots * static_cast<std::size_t>(ax_.output_px()));
  line_of_.assign(slots, -1);
  reach_x_ = reach_of(ax_);
  reach_y_ = reach_of(ay_);
}

void PictureScaler::set_colours(const std::array<std::uint32_t, 16>& colours) {
  if (have_colours_ && colours == colours_) return;
  colours_ = colours;
  have_colours_ = true;
  for (int weight = 0; weight <= 256; ++weight) {
    const int at = pair_of_weight_[static_cast<std::size_t>(weight)];
    if (at < 0) continue;
    std::uint32_t* table = pairs_.data() + static_cast<std::size_t>(at) * 256;
    for (std::size_t i = 0; i < 256; ++i)
      table[i] = mix(colours[i & 15], colours[i >> 4], static_cast<std::uint32_t>(weight));
  }
}

void PictureScaler::scale_row(const Colour* src, int u0, int u1, std::uint32_t* out) const {
  if (two_taps_) {
    const std::uint32_t* pairs = pairs_.data();
    const auto column = [&](std::uint32_t c) {
      // The two pixels in one load, the first in the low byte.
      const Colour* at = src + column_read_at(c);
      std::uint32_t two = 0;
      if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t word = 0;
        std::memcpy(&word, at, sizeof word);
        two = word;
      } else {
        two = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8;
      }
      return pairs[column_table(c) + (((two >> 4) & 0xF0u) | (two & 0x0Fu))];
    };
    // A narrow region (along a trace) has few blocks of one colour to fill: each column is
    // looked up.
    if (u1 - u0 <= 2 * kBlock) {
      const std::uint32_t* c = columns_.data() + u0;
      for (int u = 0; u < u1 - u0; ++u) out[u] = column(c[u]);
      return;
    }
    for (int u = u0; u < u1;) {
      const int e = block_end_[static_cast<std::size_t>(u)];
      if (e >= 0 && e <= u1) {
        std::uint64_t block = 0;
        const auto first =
            static_cast<unsigned>(column_read_at(columns_[static_cast<std::size_t>(u)]));
        std::memcpy(&block, src + (first & ~unsigned{kBlock - 1}), sizeof block);
        const std::uint64_t index = block & 0xFF;
        if (block == index * 0x0101010101010101ull) {
          const std::uint32_t colour = colours_[index & 15];
          for (std::uint32_t* o = out + (u - u0); o != out + (e - u0); ++o) *o = colour;
          u = e;
          continue;
        }
      }
      out[u - u0] = column(columns_[static_cast<std::size_t>(u)]);
      ++u;
    }
    return;
  }
  for (int u = u0; u < u1; ++u) {
    const AxisScale::Tap* t = ax_.begin(u);
    const AxisScale::Tap* e = ax_.end(u);
    std::uint32_t& o = out[u - u0];
    if (e - t == 1) {
      o = colours_[src[t->source] & 15];
    } else if (e - t == 2) {
      const std::uint32_t* table =
          pairs_.data() +
          static_cast<std::size_t>(pair_of_weight_[static_cast<std::size_t>(t[1].weight)]) * 256;
      o = table[((src[t[1].source] & 15) << 4) | (src[t[0].source] & 15)];
    } else {
      Blend b;
      for (; t != e; ++t) b.add(colours_[src[t->source] & 15], t->weight);
      o = b.result();
    }
  }
}

PixelRect PictureScaler::reach(const PixelRect& source) const {
  if (source.w <= 0 || source.h <= 0) return {};
  // The source pixels' reaches follow one another (the taps run in order), so a span of them
  // reaches from its first pixel's first output pixel to its last pixel's last; a pixel that
  // weighs in nowhere (shrinking, a weight rounded to nothing) is passed over.
  const auto span = [](const std::vector<std::pair<int, int>>& reach, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(reach.size()) - 1);
    while (first <= last && reach[static_cast<std::size_t>(first)].first < 0) ++first;
    while (last >= first && reach[static_cast<std::size_t>(last)].first < 0) --last;
    if (first > last) return std::pair{-1, -1};
    return std::pair{reach[static_cast<std::size_t>(first)].first,
                     reach[static_cast<std::size_t>(last)].second};
  };
  const auto [x0, x1] = span(reach_x_, source.x, source.x + source.w - 1);
  const auto [y0, y1] = span(reach_y_, source.y, source.y + source.h - 1);
  if (x0 < 0 || y0 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void PictureScaler::scale_two_by_two(const Colour* pixels, std::uint32_t* out, int pitch_px,
                                     const PixelRect& region) {
  const int u0 = region.x, u1 = region.x + region.w;
  const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(region.w);
  // The source columns the region reads.
  // (The pixels the columns read: the last column's second may be the first's neighbour that it
  // does not weigh, which only widens the looks below for one colour and for rows alike.)
  const int c0 = column_read_at(columns_[static_cast<std::size_t>(u0)]);
  const int c1 = column_read_at(columns_[static_cast<std::size_t>(u1) - 1]) + 2;
  const auto source_row = [&](int y) {
    return pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
  };
  // Where a source row is one colour across the region (blank background, a filled area) its
  // line is that colour, whatever the weights.
  const auto make = [&](int y, std::uint32_t* into) {
    const Colour* src = source_row(y);
    // (A run is one colour when it matches itself one pixel on.)
    if (same_pixels(src + c0, src + c0 + 1, static_cast<std::size_t>(c1 - c0 - 1)))
      std::fill(into, into + region.w, colours_[src[c0] & 15]);
    else
      scale_row(src, u0, u1, into);
  };
  // Each source line is made once for the region, into scratch that stays in the cache: the
  // output is only written, never read back (reading a row just written to a display's memory
  // waits for all of it to arrive). At most two lines are wanted at a time, one of each parity.
  const std::size_t half = scratch_.size() / 2;
  std::array<MadeLine, 2> made{};
  const auto line = [&](int y) -> const std::uint32_t* {
    const auto p = static_cast<std::size_t>(y) & 1;
    if (made[p].source == y) return made[p].at;
    std::uint32_t* into = scratch_.data() + p * half;
    make(y, into);
    made[p] = {y, into};
    return into;
  };
  const int v_end = region.y + region.h;
  for (int v = region.y; v < v_end; ++v) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(v - region.y) * pitch_px;
    // The display's memory is seldom in the cache: the row after next is asked for meanwhile.
    if (v + 2 < v_end) {
      __builtin_prefetch(row + 2 * pitch_px, 1);
      __builtin_prefetch(row + 2 * pitch_px + region.w - 1, 1);
    }
    const std::uint32_t rows = rows_[static_cast<std::size_t>(v)];
    const int y = row_first(rows);
    const int weight = row_weight(rows);
    if (weight == 0) {
      std::memcpy(row, line(y), bytes);
      continue;
    }
    // Two rows alike across the region blend to either.
    if (same_pixels(source_row(y) + c0, source_row(y + 1) + c0,
                    static_cast<std::size_t>(c1 - c0))) {
      const std::uint32_t* l = line(y);
      std::memcpy(row, l, bytes);
      // The next row's line is the same: copied within the cache rather than made again.
      const auto p = static_cast<std::size_t>(y + 1) & 1;
      if (made[p].source != y + 1) {
        std::uint32_t* into = scratch_.data() + p * half;
        std::memcpy(into, l, bytes);
        made[p] = {y + 1, into};
      }
      continue;
    }
    const std::uint32_t* a = line(y);
    const std::uint32_t* b = line(y + 1);
    mix_lines(a, b, weight, row, static_cast<std::size_t>(region.w));
  }
}

void PictureScaler::scale(const Colour* pixels, const std::array<std::uint32_t, 16>& colours,
                          std::uint32_t* out, int pitch_px, const PixelRect& region) {
  if (region.w <= 0 || region.h <= 0) return;
  set_colours(colours);
  if (two_taps_ && two_rows_) {
    scale_two_by_two(pixels, out, pitch_px, region);
    return;
  }
  const int u0 = region.x, u1 = region.x + region.w;
  const auto width = static_cast<std::size_t>(region.w);
  const std::size_t slots = line_of_.size();
  std::fill(line_of_.begin(), line_of_.end(), -1);
  // Source rows scaled across (within the region), kept while the output rows that blend them
  // are made.
  const auto line = [&](int y) -> const std::uint32_t* {
    const std::size_t slot = static_cast<std::size_t>(y) & (slots - 1);
    std::uint32_t* l = lines_.data() + slot * width;
    if (line_of_[slot] != y) {
      scale_row(pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth, u0, u1, l);
      line_of_[slot] = y;
    }
    return l;
  };
  std::vector<std::pair<const std::uint32_t*, int>> rows;
  int previous_single = -1;
  for (int v = region.y; v < region.y + region.h; ++v) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(v - region.y) * pitch_px;
    const AxisScale::Tap* t = ay_.begin(v);
    const AxisScale::Tap* e = ay_.end(v);
    if (e - t == 1) {
      if (t->source == previous_single)
        std::memcpy(row, row - pitch_px, sizeof(std::uint32_t) * width);
      else
        std::memcpy(row, line(t->source), sizeof(std::uint32_t) * width);
      previous_single = t->source;
      continue;
    }
    previous_single = -1;
    if (e - t == 2) {
      mix_lines(line(t[0].source), line(t[1].source), t[1].weight, row, width);
      continue;
    }
    rows.clear();
    for (const AxisScale::Tap* i = t; i != e; ++i) rows.emplace_back(line(i->source), i->weight);
    for (std::size_t u = 0; u < width; ++u) {
      Blend b;
      for (const auto& [l, weight] : rows) b.add(l[u], weight);
      row[u] = b.result();
    }
  }
}

PixelRect changed_rect(const Colour* before, const Colour* after) {
  int x0 = kScreenWidth, x1 = -1, y0 = -1, y1 = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const Colour* a = before + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    const Colour* b = after + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    if (std::memcmp(a, b, kScreenWidth) == 0) continue;
    if (y0 < 0) y0 = y;
    y1 = y;
    int l = 0, r = kScreenWidth - 1;
    while (a[l] == b[l]) ++l;
    while (a[r] == b[r]) --r;
    x0 = std::min(x0, l);
    x1 = std::max(x1, r);
  }
  if (y0 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

static_assert(kChangeStripWidth == 8 && kDrawnGroupWidth == 8 * kChangeStripWidth);

// Which of the eight strips of one group of columns (64 pixels from a and b) differ, as eight
// bits, the leftmost strip lowest.
inline unsigned strips_changed(const Colour* a, const Colour* b) {
#if defined(__SSE2__)
  // Sixteen pixels at a time, a bit for each pixel that differs.
  std::uint64_t same = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i));
    same |=
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(pa, pb))))
        << (16 * i);
  }
  // Each strip's eight bits to its lowest bit, then those eight bits gathered into one byte.
  std::uint64_t differ = ~same;
  differ |= differ >> 4;
  differ |= differ >> 2;
  differ |= differ >> 1;
  differ &= 0x0101010101010101ull;
  return static_cast<unsigned>((differ * 0x0102040810204080ull) >> 56);
#else
  unsigned bits = 0;
  for (int k = 0; k < 8; ++k) {
    std::uint64_t wa = 0, wb = 0;
    std::memcpy(&wa, a + k * kChangeStripWidth, sizeof wa);
    std::memcpy(&wb, b + k * kChangeStripWidth, sizeof wb);
    bits |= static_cast<unsigned>(wa != wb) << k;
  }
  return bits;
#endif
}

// The rectangles of changed_rects() from the groups of columns that `groups(y)` gives for each row
// (a bit for each group that may have changed, the leftmost lowest); the others are taken to be
// the same in both pictures.
template <typename Groups>
void rects_of_changes(const Colour* before, const Colour* after, Groups groups,
                      ChangeFinder::Scratch& scratch, std::vector<PixelRect>& rects) {
  constexpr int kStrips = kScreenWidth / kChangeStripWidth;
  // Each strip's changed rows as runs: a run goes on over a few unchanged rows, since one
  // rectangle costs less than two edges.
  constexpr int kRunGoesOn = 6;
  using Run = ChangeFinder::Run;
  std::array<Run, kStrips> open{};
  for (int s = 0; s < kStrips; ++s) open[static_cast<std::size_t>(s)] = {s, -1, -1};
  std::vector<Run>& runs = scratch.runs;
  runs.clear();
  const auto row_of = [](const Colour* p, int y) {
    return p + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
  };
  for (int y = 0; y < kScreenHeight; ++y) {
    const Colour* a = row_of(before, y);
    const Colour* b = row_of(after, y);
    for (unsigned look = groups(y, a, b); look != 0; look &= look - 1) {
      const int g = __builtin_ctz(look);
      for (unsigned changed = strips_changed(a + g * kDrawnGroupWidth, b + g * kDrawnGroupWidth);
           changed != 0; changed &= changed - 1) {
        const int s = g * 8 + __builtin_ctz(changed);
        Run& r = open[static_cast<std::size_t>(s)];
        if (r.y0 >= 0 && y - r.y1 <= kRunGoesOn + 1) {
          r.y1 = y;
          continue;
        }
        if (r.y0 >= 0) runs.push_back(r);
        r.y0 = r.y1 = y;
      }
    }
  }
  for (const Run& r : open)
    if (r.y0 >= 0) runs.push_back(r);
  // Strip by strip, each strip's runs from the top: they were found in that order within each
  // strip, so counting them out keeps it.
  std::array<std::size_t, kStrips + 1> first{};
  for (const Run& r : runs) ++first[static_cast<std::size_t>(r.strip) + 1];
  for (std::size_t k = 1; k <= kStrips; ++k) first[k] += first[k - 1];
  std::vector<Run>& by_strip = scratch.by_strip;
  by_strip.resize(runs.size());
  for (const Run& r : runs) by_strip[first[static_cast<std::size_t>(r.strip)]++] = r;
  // Strip by strip from the left, a run widens the rectangle ending at the strip before when
  // that adds few unchanged pixels (a line of text, a filled area), else it starts one of its own
  // (a steep trace gives a rectangle for each strip, following it).
  constexpr long kWidenSlack = 8L * kChangeStripWidth;
  using Box = ChangeFinder::Box;
  std::vector<Box>& done = scratch.done;
  std::vector<Box>& active = scratch.active;
  std::vector<Box>& next = scratch.next;
  done.clear();
  active.clear();
  std::size_t i = 0;
  for (int s = 0; s < kStrips; ++s) {
    next.clear();
    for (; i < by_strip.size() && by_strip[i].strip == s; ++i) {
      const Run& r = by_strip[i];
      const long run_area = static_cast<long>(kChangeStripWidth) * (r.y1 - r.y0 + 1);
      auto best = active.end();
      long best_growth = kWidenSlack + 1;
      for (auto it = active.begin(); it != active.end(); ++it) {
        const Box wider{it->s0, s, std::min(it->y0, r.y0), std::max(it->y1, r.y1)};
        const long growth = wider.area() - it->area() - run_area;
        if (growth < best_growth) {
          best_growth = growth;
          best = it;
        }
      }
      if (best != active.end()) {
        next.push_back({best->s0, s, std::min(best->y0, r.y0), std::max(best->y1, r.y1)});
        active.erase(best);
      } else {
        next.push_back({s, s, r.y0, r.y1});
      }
    }
    // What did not go on into this strip is finished.
    done.insert(done.end(), active.begin(), active.end());
    active.swap(next);
  }
  done.insert(done.end(), active.begin(), active.end());
  rects.clear();
  for (const Box& b : done)
    rects.push_back(
        {b.s0 * kChangeStripWidth, b.y0, (b.s1 - b.s0 + 1) * kChangeStripWidth, b.y1 - b.y0 + 1});
}

constexpr unsigned kEveryGroup = (1u << kDrawnGroups) - 1;

}  // namespace

void ChangeFinder::find(const Colour* before, const Colour* after, std::vector<PixelRect>& rects) {
  // A row that is the same throughout is passed over by one comparison.
  rects_of_changes(
      before, after,
      [](int, const Colour* a, const Colour* b) {
        return std::memcmp(a, b, kScreenWidth) == 0 ? 0u : kEveryGroup;
      },
      scratch_, rects);
}

void ChangeFinder::find(const Colour* before, const Colour* after, const std::uint64_t* drawn,
                        std::uint64_t since, std::vector<PixelRect>& rects) {
  rects_of_changes(
      before, after,
      [drawn, since](int y, const Colour* a, const Colour* b) {
        const std::uint64_t* row = drawn + static_cast<std::ptrdiff_t>(y) * kDrawnGroups;
        unsigned look = 0;
        for (int g = 0; g < kDrawnGroups; ++g) look |= static_cast<unsigned>(row[g] > since) << g;
        if (look == 0) return 0u;
        // The columns from the first group drawn to the last, compared in one go first: read in
        // order, the copy (seldom in the cache) comes from memory at its fastest, and a row drawn
        // over with what it had is passed over at once.
        const int first = __builtin_ctz(look) * kDrawnGroupWidth;
        const int end = (32 - __builtin_clz(look)) * kDrawnGroupWidth;
        return std::memcmp(a + first, b + first, static_cast<std::size_t>(end - first)) == 0 ? 0u
                                                                                             : look;
      },
      scratch_, rects);
}

std::vector<PixelRect> changed_rects(const Colour* before, const Colour* after) {
  std::vector<PixelRect> rects;
  ChangeFinder().find(before, after, rects);
  return rects;
}

std::vector<PixelRect> changed_rects(const Colour* before, const Colour* after,
                                     const std::uint64_t* drawn, std::uint64_t since) {
  std::vector<PixelRect> rects;
  ChangeFinder().find(before, after, drawn, since, rects);
  return rects;
}

void scale_picture(const Colour* pixels, const std::array<std::uint32_t, 16>& colours,
                   std::uint32_t* out, int pitch_px, int w, int h) {
  if (w <= 0 || h <= 0) return;
  PictureScaler scaler(w, h);
  scaler.scale(pixels, colours, out, pitch_px, {0, 0, w, h});
}

}  // namespace voltwise
