// What a page has measured, for a spreadsheet or a lab report (F8): a table of numbers with a
// header that names the columns and their units. A page that logs (the frequency counter's
// readings, the port display's changes) adds rows one after another; a page that draws a trace
// keeps the samples of each screen position (a slot) from the pass that drew it last, so the
// table is the trace on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise {

class MeasuredData {
 public:
  // More rows than this are not kept (a trace at its finest step takes about a million samples
  // a screen); the rows already kept stay.
  static constexpr std::size_t kMaxRows = std::size_t{1} << 20;

  // A new table with these columns ("time (s)", "level", "volts (V)"); drops all rows.
  void start(std::span<const std::string_view> columns);
  // No table: the page measures nothing.
  void clear();
  bool measuring() const { return !columns_.empty(); }

  // A row at the end of the table (slot 0).
  void add(std::initializer_list<double> values) { add_at(0, 0, values); }
  // A row in `slot`; rows kept there from another pass are dropped first.
  void add_at(std::size_t slot, std::uint32_t pass, std::initializer_list<double> values);
  // Drops the rows of `count` slots from `first` (that part of the trace was wiped off the
  // screen).
  void clear_slots(std::size_t first, std::size_t count = 1);

  std::size_t rows() const { return rows_; }
  // The table as CSV: the header row, then one row per sample, slots in order; a dot for
  // decimals, lines ended by CRLF as RFC 4180 has them.
  std::string csv() const;

 private:
  struct Slot {
    std::uint32_t pass = 0;
    std::vector<double> values;  // rows of columns_.size() values one after another
  };
  std::vector<std::string> columns_;
  std::vector<Slot> slots_;
  std::size_t rows_ = 0;
};

}  // namespace voltwise
