// The two-column selection list of the main menu and the power-supply sub-menu: a table of
// fixed-column rows (entry text, topic digit, program name) ended by "*", shown in two columns,
// with a highlight bar moved by the cursor keys.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"
#include "common/screen.h"

namespace voltwise {

// What differs between the lists that share this code.
struct ListStyle {
  int title_column = 25;
  std::string_view title;  // printed on row 2, followed by the version text
  Point outer_a, outer_b, inner_a, inner_b, fill_seed;  // the grey title box
  int bottom_column = 28;
  std::string_view bottom_tail;  // what follows "M AND Q " on row 24
};

class SelectionList {
 public:
  // Loads rows until the one that equals "*"; that slot is then emptied.
  explicit SelectionList(std::span<const std::string_view> table);

  int last_index() const { return last_; }
  int rows_per_column() const { return rows_per_column_; }
  int width() const { return width_; }
  const std::string& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }
  // The last eight characters of a row, and the numeric value of its last ten.
  std::string program_of(int i) const;
  int topic_of(int i) const;

  // Title with its box, the entries and the bottom lines, in that order.
  void draw_title(Screen& s, const ListStyle& style, std::string_view version) const;
  void draw_entries(Screen& s) const;
  void draw_bottom(Screen& s, const ListStyle& style) const;

  int selection() const { return selection_; }
  void set_selection(int i) { selection_ = i; }
  // Inverts the bar at the selection (a second call restores).
  void toggle_bar(Screen& s);

  // Where entry i sits on the screen: the bar's place, the height of its text row.
  PixelRect entry_rect(int i) const;

  enum class Outcome { Leave, Choose };
  // What Escape does in the list.
  enum class Escape { Ignored, Leaves };
  // The key loop: moves the bar until plain M or Q (Leave) or Enter (Choose) is pressed. A click
  // or tap on an entry moves the bar there, and on the highlighted entry chooses it; the wheel
  // moves the bar one entry.
  Outcome run(Runtime& rt, Escape escape);

 private:
  std::vector<std::string> rows_;
  int last_ = 0;
  int rows_per_column_ = 1;
  int width_ = 0;
  int selection_ = 0;
  Image bar_buffer_;
  void move_bar(Screen& s, int next);
};

}  // namespace voltwise
