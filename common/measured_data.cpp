/*
 * Keeps a table of measured numbers and writes it as CSV. Plain rows are held per slot as doubles;
 * a trace's samples go into buffers shared by a group of slots, each slot owning one stretch. The
 * slow path of adding a sample places it at the end of its group and opens that slot, after which
 * the inline path writes through raw pointers without counting. settle() must therefore run before
 * a group's buffers are resized or rebuilt, or the open slot's samples are dropped. start() or
 * start_trace() comes first, since they set the columns and the sizes the rest relies on.
 */
#include "common/measured_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace voltwise {

namespace {

// A group is made again once its dropped samples outnumber its kept ones and this many.
constexpr std::size_t kCompactAbove = 4096;

void append_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    // A quote inside a quoted field is doubled: a"b is written "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Up to nine significant digits, no exponent for the sizes a page measures, and never a comma:
// snprintf follows the C locale, which the suite never changes.
void append_number(std::string& out, double v) {
  if (!std::isfinite(v)) return;  // an empty field
  char buf[40];
  // Whole numbers get all their digits: 1234567890 stays so, where %.9g would give 1.23456789e+09.
  // Below 1e15 they also fit easily in the buffer.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.9g", v);
  }
  out += buf;
}

}  // namespace

void MeasuredData::start(std::span<const std::string_view> columns, std::size_t kept,
                         Expand expand) {
  columns_.assign(columns.begin(), columns.end());
  // `kept` counts only together with `expand`; otherwise a row keeps one value a column. So a null
  // expand_ means kept_ equals the number of columns, which csv() relies on when it copies rows.
  kept_ = expand != nullptr && kept > 0 ? kept : columns_.size();
  expand_ = kept_ == columns_.size() ? nullptr : expand;
  slots_.clear();
  traces_.clear();
  groups_.clear();
  open_slot_ = kNone;
  open_group_ = nullptr;
  open_time_ = open_end_ = nullptr;
  open_level_ = nullptr;
  rows_ = 0;
}

void MeasuredData::start_trace(std::span<const std::string_view> columns, std::size_t slots,
                               Expand expand, std::size_t group) {
  start(columns, 2, expand);
  // Sized after start(), which empties traces_ and groups_.
  traces_.resize(slots);
  group_slots_ = group > 0 ? group : std::max<std::size_t>(slots, 1);
  // Rounded up so that a last, partly filled band has a group: 640 slots in bands of 100 make 7.
  groups_.resize((slots + group_slots_ - 1) / group_slots_);
}

void MeasuredData::clear() { start({}); }

void MeasuredData::settle() {
  if (open_group_ != nullptr) {
    // Taken before `used` changes, because open_samples() measures from it.
    const std::size_t n = open_samples();
    open_group_->used += n;
    open_group_->live += n;
    traces_[open_slot_].count += static_cast<std::uint32_t>(n);
    rows_ += n;
  }
  open_slot_ = kNone;
  open_group_ = nullptr;
  open_time_ = open_end_ = nullptr;
  open_level_ = nullptr;
}

// No slot may be open here: the stretches move and the old buffers go, so pointers into them would
// dangle.
void MeasuredData::compact(std::size_t group) {
  Group& g = groups_[group];
  Group made;
  // Room for the kept samples only; the group grows again as samples come.
  made.times.reserve(g.live);
  made.levels.reserve(g.live);
  const std::size_t first = group * group_slots_;
  const std::size_t end = std::min(first + group_slots_, traces_.size());
  for (std::size_t slot = first; slot < end; ++slot) {
    Trace& t = traces_[slot];
    const auto from = static_cast<std::ptrdiff_t>(t.first);
    const auto to = from + static_cast<std::ptrdiff_t>(t.count);
    // Set before the copy, while the new size is still where this slot's stretch begins.
    t.first = made.times.size();
    made.times.insert(made.times.end(), g.times.begin() + from, g.times.begin() + to);
    made.levels.insert(made.levels.end(), g.levels.begin() + from, g.levels.begin() + to);
  }
  made.used = made.times.size();
  made.live = g.live;
  g = std::move(made);
}

void MeasuredData::add_sample_slowly(std::size_t slot, std::uint32_t pass, double time_s,
                                     std::uint8_t level) {
  // Comes before everything else: the steps below rely on exact counts and may move the buffers
  // the open pointers refer to.
  settle();
  if (slot >= traces_.size()) return;
  const std::size_t group = slot / group_slots_;
  Trace& t = traces_[slot];
  Group* g = &groups_[group];
  if (t.pass != pass) {
    drop_samples(t, *g);
    t.pass = pass;
  }
  if (rows_ >= kMaxRows) return;
  // With 1000 kept, 4097 dropped samples trigger this; with 10000 kept it takes 10001. The copying
  // thus stays in proportion to what was dropped.
  if (g->used - g->live > std::max(g->live, kCompactAbove)) {
    compact(group);
    g = &groups_[group];
  }
  // Room for this sample, the slot's samples moved to the end and more to come.
  const std::size_t needed = g->used + t.count + 1;
  if (needed > g->times.size()) {
    // At least doubling keeps the number of reallocations low as a trace grows.
    const std::size_t room = std::max({needed, 2 * g->times.size(), std::size_t{1024}});
    g->times.resize(room);
    g->levels.resize(room);
  }
  if (t.count == 0) {
    t.first = g->used;
  } else if (t.first + t.count != g->used) {
    // The slot's samples are not at the end: they move there, so that this one follows them.
    const auto from = static_cast<std::ptrdiff_t>(t.first);
    const auto to = from + static_cast<std::ptrdiff_t>(t.count);
    const auto at = static_cast<std::ptrdiff_t>(g->used);
    // Source and target cannot overlap, as the stretch ends before `used`. The old stretch stays
    // behind as dropped samples: `used` grows by the count, `live` does not.
    std::copy(g->times.begin() + from, g->times.begin() + to, g->times.begin() + at);
    std::copy(g->levels.begin() + from, g->levels.begin() + to, g->levels.begin() + at);
    t.first = g->used;
    g->used += t.count;
  }
  g->times[g->used] = time_s;
  g->levels[g->used] = level;
  ++g->used;
  ++t.count;
  ++g->live;
  ++rows_;
  open_slot_ = slot;
  open_pass_ = pass;
  open_group_ = g;
  open_time_ = g->times.data() + g->used;
  open_level_ = g->levels.data() + g->used;
  // The inline path checks only this bound, so it covers both the buffer's room and the rows left
  // under kMaxRows. At the limit it equals open_time_, and the next sample comes back here to be
  // refused.
  open_end_ = g->times.data() + std::min(g->times.size(), g->used + (kMaxRows - rows_));
}

void MeasuredData::drop_rows(Slot& s, std::uint32_t pass) {
  // The size is in values, so it is divided by kept_ to give rows; this has to precede the clear.
  rows_ -= s.values.size() / kept_;
  s.values.clear();
  s.pass = pass;
}

void MeasuredData::clear_slots(std::size_t first, std::size_t count) {
  // After clear() kept_ is 0 and must not be used as a divisor.
  if (columns_.empty()) return;
  for (std::size_t slot = first; slot < first + count && slot < slots_.size(); ++slot) {
    rows_ -= slots_[slot].values.size() / kept_;
    slots_[slot].values.clear();
  }
  const std::size_t end = std::min(first + count, traces_.size());
  // The open slot's samples are counted first if it is wiped; any other open slot keeps at
  // least the sample that opened it counted, so its group is never taken for empty.
  if (open_slot_ >= first && open_slot_ < end) settle();
  for (std::size_t slot = first; slot < end; ++slot)
    drop_samples(traces_[slot], groups_[slot / group_slots_]);
}

std::string MeasuredData::csv() const {
  std::string out;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i) out += ',';
    append_field(out, columns_[i]);
  }
  out += "\r\n";
  const std::size_t n = columns_.size();
  // One buffer serves every row, so an expand function has to fill each column or the previous
  // row's value shows again.
  std::vector<double> row(n);
  const auto append_row = [&] {
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += ',';
      append_number(out, row[i]);
    }
    out += "\r\n";
  };
  for (std::size_t slot = 0; slot < traces_.size(); ++slot) {
    const Trace& t = traces_[slot];
    const Group& g = groups_[slot / group_slots_];
    // This method is const and cannot settle, so the open slot's uncounted samples are added here;
    // they lie directly after its counted ones.
    const std::size_t count = t.count + (slot == open_slot_ ? open_samples() : 0);
    for (std::size_t r = t.first; r < t.first + count; ++r) {
      const double kept[2] = {g.times[r], static_cast<double>(g.levels[r])};
      if (expand_ != nullptr) {
        expand_(slot, kept, row.data());
      } else {
        std::copy(kept, kept + std::min<std::size_t>(n, 2), row.begin());
      }
      append_row();
    }
  }
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    const std::vector<double>& values = slots_[slot].values;
    // Steps by the values kept, not by the columns: with 2 kept of 3 columns, rows start at 0, 2,
    // 4.
    for (std::size_t r = 0; r + kept_ <= values.size(); r += kept_) {
      if (expand_ != nullptr)
        expand_(slot, values.data() + r, row.data());
      else
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(r),
                  values.begin() + static_cast<std::ptrdiff_t>(r + n), row.begin());
      append_row();
    }
  }
  return out;
}

}  // namespace voltwise
