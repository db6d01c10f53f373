/*
 * Loads a table of fixed-column rows, draws it in two columns, and lets keys, clicks or the wheel
 * move a highlight bar until an entry is chosen or the list is left. Entries are numbered down the
 * left column first, then down the right. The bar is inverted rather than redrawn, so toggle_bar
 * must already have shown it at the current selection before run moves it.
 */
#include "common/selection_list.h"

#include <cctype>

#include "common/numbers.h"
#include "common/page_drawing.h"

namespace voltwise {

SelectionList::SelectionList(std::span<const std::string_view> table) {
  for (std::string_view row : table) {
    rows_.emplace_back(row);
    if (row == "*") break;
  }
  // The terminator takes a slot too, so 11 entries make 12 slots and last_ = 10; each column then
  // has 10 / 2 + 1 = 6 rows.
  last_ = static_cast<int>(rows_.size()) - 2;
  rows_per_column_ = to_integer(static_cast<float>(last_) / 2.0f) + 1;
  // The last ten characters of a row hold the topic and program name and are not displayed. The
  // first row sets the width for the whole list.
  width_ = static_cast<int>(rows_.front().size()) - 10;
  // With 11 entries this slot is the bottom right position, where the "*" would otherwise be
  // printed.
  rows_.back().clear();
  // Every position the list prints refers to a slot, even past the terminator.
  rows_.resize(static_cast<std::size_t>(2 * rows_per_column_));
}

std::string SelectionList::program_of(int i) const {
  const std::string& r = row(i);
  // Short rows are returned whole; without the test the unsigned subtraction would wrap and substr
  // would throw.
  return r.size() >= 8 ? r.substr(r.size() - 8) : r;
}

int SelectionList::topic_of(int i) const {
  const std::string& r = row(i);
  return to_integer(numeric_value(r.size() >= 10 ? std::string_view(r).substr(r.size() - 10) : r));
}

void SelectionList::draw_title(Screen& s, const ListStyle& style, std::string_view version) const {
  s.set_colour(14);
  s.locate(2, style.title_column);
  s.print_text(style.title);
  s.print_text(version, Break::Yes);
  s.set_colour(15);
  s.draw_box(style.outer_a, style.outer_b, 15);
  s.draw_box(style.inner_a, style.inner_b, 15);
  s.flood_fill(style.fill_seed, 7, 15);
}

void SelectionList::draw_entries(Screen& s) const {
  s.set_colour(11);
  const auto w = static_cast<std::size_t>(width_);
  for (int i = 0; i < rows_per_column_; ++i) {
    s.locate(i + 4, 4);
    s.print_text(std::string_view(row(i)).substr(0, w), Break::Yes);
    s.locate(i + 4, 43);
    s.print_text(std::string_view(row(i + rows_per_column_)).substr(0, w), Break::Yes);
  }
}

void SelectionList::draw_bottom(Screen& s, const ListStyle& style) const {
  print_at(s, 23, 19, 14, "SELECT WITH CURSOR ARROWS THEN PRESS <ENTER>", Break::Yes);
  s.set_colour(14);
  s.locate(24, style.bottom_column);
  s.print_text("M");
  s.set_colour(11);
  s.print_text(" AND ");
  s.set_colour(14);
  s.print_text("Q ");
  s.set_colour(11);
  s.print_text(style.bottom_tail);
  s.locate(1, 1);
}

void SelectionList::toggle_bar(Screen& s) {
  // Quotient gives the column, remainder the row, both counted from 0 here while locate counts
  // from 1. With 6 rows per column, entry 8 has x = 42 and y = 5, matching its text at row 6,
  // column 43.
  const int x = 39 * (selection_ / rows_per_column_) + 3;
  const int y = selection_ % rows_per_column_ + 3;
  toggle_highlight_bar(s, bar_buffer_, x, y);
}

PixelRect SelectionList::entry_rect(int i) const {
  const int column_x = 39 * (i / rows_per_column_) + 3;
  const int row_y = i % rows_per_column_ + 3;
  // Must follow the same layout as toggle_bar, or clicks would miss the bar. The left edge lies
  // one pixel before the text: 8 * 42 - 1 = 335 for entry 8 above.
  return {8 * column_x - 1, kCellHeight * row_y, 266, kCellHeight};
}

void SelectionList::move_bar(Screen& s, int next) {
  if (next > last_)
    next = last_;
  else if (next < 0)
    next = 0;
  // The first call restores the old place and needs the old selection_, so the assignment has to
  // stand between the two calls.
  toggle_bar(s);
  selection_ = next;
  toggle_bar(s);
}

namespace {
// While a list waits for keys the backend knows where its entries are.
class EntriesShown {
 public:
  EntriesShown(Runtime& rt, std::span<const PixelRect> entries) : rt_(rt) {
    rt_.set_entries(entries);
  }
  // Runs on every way out of the key loop, including an exception thrown while waiting for a key.
  ~EntriesShown() { rt_.set_entries({}); }
  EntriesShown(const EntriesShown&) = delete;
  EntriesShown& operator=(const EntriesShown&) = delete;

 private:
  Runtime& rt_;
};
}  // namespace

SelectionList::Outcome SelectionList::run(Runtime& rt, Escape escape) {
  // On the way to a page opened by name the list chooses its entry as the student would.
  if (const auto chosen = rt.take_choice(); chosen && *chosen >= 0 && *chosen <= last_) {
    if (*chosen != selection_) move_bar(rt.screen, *chosen);
    return Outcome::Choose;
  }
  std::vector<PixelRect> entries;
  for (int i = 0; i <= last_; ++i) entries.push_back(entry_rect(i));
  // Declared after entries so that it is destroyed first, while the vector it refers to still
  // exists.
  const EntriesShown shown(rt, entries);
  for (;;) {
    const Key key = rt.wait_key();
    // Letters and extended codes are compared upper-cased: only a plain M or Q leaves, and the
    // right arrow and Page Down, whose codes are M and Q, do not.
    const Key upper = key.upper();
    if (upper == Key::of('M') || upper == Key::of('Q')) return Outcome::Leave;
    if (key == Key::Enter) return Outcome::Choose;
    if (key == Key::Escape && escape == Escape::Leaves) return Outcome::Leave;
    if (const auto entry = key.picked()) {
      if (*entry == selection_) return Outcome::Choose;
      if (*entry <= last_) move_bar(rt.screen, *entry);
      continue;
    }
    if (key.wheel_steps() != 0) {
      const int next = selection_ + key.wheel_steps();
      // A wheel step past either end is ignored, whereas the cursor keys below are limited to the
      // nearest end by move_bar.
      if (next >= 0 && next <= last_) move_bar(rt.screen, next);
      continue;
    }
    const auto name = upper.name();
    if (!name) continue;  // any other key
    int next = selection_;
    switch (*name) {
      // The sums may leave the list: with 6 rows per column and last_ = 10, Right from entry 5
      // asks for 11 and lands on 10, and Left from entry 2 asks for -4 and lands on 0.
      case Key::Right: next = selection_ + rows_per_column_; break;
      case Key::Left: next = selection_ - rows_per_column_; break;
      case Key::Down: next = selection_ + 1; break;
      case Key::Up: next = selection_ - 1; break;
      case Key::Home: next = 0; break;
      case Key::End: next = last_; break;
      // Goes to the foot of the left column, even from the right one.
      case Key::PageDown: next = rows_per_column_ - 1; break;
      case Key::PageUp: next = 0; break;
      default: continue;  // nothing is redrawn
    }
    move_bar(rt.screen, next);
  }
}

}  // namespace voltwise
