// What a page has measured, for a spreadsheet or a lab report (F8): a table of numbers with a
// header that names the columns and their units. A page that logs (the frequency counter's
// readings, the port display's changes) adds rows one after another; a page that draws a trace
// keeps the samples of each screen position (a slot) from the pass that drew it last, so the
// table is the trace on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise {

class MeasuredData {
 public:
  MeasuredData() = default;
  // A trace keeps where its last sample went; a copy would point into the original.
  MeasuredData(const MeasuredData&) = delete;
  MeasuredData& operator=(const MeasuredData&) = delete;

  // More rows than this are not kept (a trace at its finest step takes about a million samples
  // a screen); the rows already kept stay.
  static constexpr std::size_t kMaxRows = std::size_t{1} << 20;

  // The whole row of a table that keeps fewer values a sample than it has columns: from the
  // slot and the values kept, into `row` (one value a column).
  using Expand = void (*)(std::size_t slot, const double* kept, double* row);

  // A new table with these columns ("time (s)", "level", "volts (V)"); drops all rows. A trace
  // that keeps only `kept` values a sample (its time and level; the rest follows from where it
  // was drawn) gives `expand` to make the rest when the table is written.
  void start(std::span<const std::string_view> columns, std::size_t kept = 0,
             Expand expand = nullptr);
  // A new table for a trace of `slots` screen positions, each sample of which keeps its time
  // and a level or code of one byte (what add_sample takes); `expand` makes the row of each
  // from its slot, its time (kept[0]) and its level (kept[1]) when the table is written. A trace
  // adds a sample a port read, a million a second: two doubles kept for each would take nearly
  // twice the memory and slow the sampling markedly. The slots come in groups of `group` (a band of
  // the trace: all of them unless given) whose samples are kept one after another in one place; a
  // group wiped whole starts again from empty, at no cost.
  void start_trace(std::span<const std::string_view> columns, std::size_t slots, Expand expand,
                   std::size_t group = 0);
  // No table: the page measures nothing.
  void clear();
  bool measuring() const { return !columns_.empty(); }

  // A row at the end of the table (slot 0).
  void add(std::initializer_list<double> values) { add_at(0, 0, values); }
  // A row in `slot`; rows kept there from another pass are dropped first. Inline: a trace adds
  // one at every sample.
  void add_at(std::size_t slot, std::uint32_t pass, std::initializer_list<double> values) {
    if (columns_.empty()) return;
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    Slot& s = slots_[slot];
    if (s.pass != pass) drop_rows(s, pass);
    if (rows_ >= kMaxRows) return;
    const std::size_t n = kept_;
    if (values.size() == n) {
      s.values.insert(s.values.end(), values.begin(), values.end());
    } else {
      for (std::size_t i = 0; i < n; ++i)
        s.values.push_back(i < values.size() ? values.begin()[i] : kNoValue);
    }
    ++rows_;
  }
  // A sample of a trace (see start_trace) in `slot`; as add_at, rows kept there from another
  // pass are dropped first. Inline for the commonest case, a sample in the slot of the sample
  // before, whose samples end where the group's end.
  void add_sample(std::size_t slot, std::uint32_t pass, double time_s, std::uint8_t level) {
    if (slot == open_slot_ && pass == open_pass_ && open_time_ != open_end_) {
      // Into the room the group has; counted when the slot closes (settle()).
      *open_time_++ = time_s;
      *open_level_++ = level;
      return;
    }
    add_sample_slowly(slot, pass, time_s, level);
  }
  // Drops the rows of `count` slots from `first` (that part of the trace was wiped off the
  // screen).
  void clear_slots(std::size_t first, std::size_t count);
  // The same for one slot. Inline for a trace's slot that is not the open one: a sweep wipes a
  // slot ahead of it at every step.
  void clear_slots(std::size_t slot) {
    if (slots_.empty() && slot < traces_.size() && slot != open_slot_) {
      drop_samples(traces_[slot], groups_[slot / group_slots_]);
      return;
    }
    clear_slots(slot, 1);
  }

  std::size_t rows() const { return rows_ + open_samples(); }
  // The table as CSV: the header row, then one row per sample, slots in order; a dot for
  // decimals, lines ended by CRLF as RFC 4180 has them.
  std::string csv() const;

 private:
  struct Slot {
    std::uint32_t pass = 0;
    std::vector<double> values;  // rows of columns_.size() values one after another
  };
  // A trace's samples, group by group: each slot's samples are a stretch of its group's times
  // and levels (kept apart, so that a sample takes nine bytes, not sixteen). Stretches of
  // dropped samples are left behind until they outweigh the kept ones; then the group is made
  // again from its slots, in order.
  struct Trace {
    std::uint32_t pass = 0;
    std::uint32_t count = 0;
    std::size_t first = 0;  // in its group's times and levels
  };
  struct Group {
    // Room for samples: the first `used` of each are samples.
    std::vector<double> times;
    std::vector<std::uint8_t> levels;
    std::size_t used = 0;
    std::size_t live = 0;  // samples of its slots; the rest are dropped ones
  };
  void add_sample_slowly(std::size_t slot, std::uint32_t pass, double time_s, std::uint8_t level);
  void drop_samples(Trace& t, Group& g) {
    rows_ -= t.count;
    g.live -= t.count;
    t.count = 0;
    if (g.live == 0) g.used = 0;  // nothing of the group is kept: it starts again from empty
  }
  void compact(std::size_t group);
  static constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();  // an empty field
  void drop_rows(Slot& s, std::uint32_t pass);
  void drop_samples(Trace& s, std::uint32_t pass);
  std::vector<std::string> columns_;
  std::size_t kept_ = 0;  // values kept a row
  Expand expand_ = nullptr;
  std::vector<Slot> slots_;
  std::vector<Trace> traces_;  // a trace's table keeps its rows here, slots_ stays empty
  std::vector<Group> groups_;
  std::size_t group_slots_ = 1;
  // The slot of the last sample while its samples end its group's: the next samples there, of
  // the same pass, go straight into the group's room, from open_time_ and open_level_ up to
  // open_end_ (its room, or the rows still allowed), and are counted when it closes.
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t open_slot_ = kNone;
  std::uint32_t open_pass_ = 0;
  Group* open_group_ = nullptr;
  double* open_time_ = nullptr;
  double* open_end_ = nullptr;
  std::uint8_t* open_level_ = nullptr;
  // Samples added to the open slot and not yet counted.
  std::size_t open_samples() const {
    return open_group_ != nullptr
               ? static_cast<std::size_t>(open_time_ -
                                          (open_group_->times.data() + open_group_->used))
               : 0;
  }
  // Counts the open slot's samples and closes it.
  void settle();
  std::size_t rows_ = 0;
};

}  // namespace voltwise
