// The power-supply sub-menu: the shared two-column list with this module's title and bottom
// line; M, Q and the "MAIN MENU" entry go back to ZEMOMENU.
#include <array>

#include "common/page_drawing.h"
#include "common/selection_list.h"
#include "power/module.h"

namespace voltwise::power {

namespace {

constexpr ListStyle kSubmenuStyle{
    .title_column = 23,
    .title = "VOLTWISE 2000 POWER SUPPLY MENU ",
    .outer_a = {170, 9},
    .outer_b = {468, 33},
    .inner_a = {173, 12},
    .inner_b = {465, 30},
    .fill_seed = {171, 10},
    .bottom_column = 27,
    .bottom_tail = "ALSO CALL MAIN MENU",
};

// Escape goes back to the main menu, as M and Q do.
constexpr std::array<KeyButton, 5> kSubmenuKeys = {
    keys::with(keys::kUp, "Up", "moves the bar up one page"),
    keys::with(keys::kDown, "Down", "moves the bar down one page"),
    keys::with(keys::kEnter, "Open", "opens the highlighted page"), keys::kMenu, keys::kEscape};

constexpr std::string_view kSubmenuAbout =
    "The pages of the power-supply module: the transformer, three rectifiers and two reference "
    "pages. Move the bar with the arrows (or click an entry) and open the page with Enter.";

}  // namespace

int show_submenu(Runtime& rt, Module& st) {
  Screen& s = rt.screen;
  SelectionList& list = *st.submenu;
  clear_inner_area(s);
  list.draw_title(s, kSubmenuStyle, st.version);
  list.draw_entries(s);
  list.draw_bottom(s, kSubmenuStyle);
  list.toggle_bar(s);
  rt.show_page({"Power supplies", kSubmenuKeys, kSubmenuAbout});
  if (list.run(rt, SelectionList::Escape::Leaves) == SelectionList::Outcome::Leave)
    rt.switch_program("ZEMOMENU");
  return list.topic_of(list.selection());
}

void wait_for_menu_key(Runtime& rt) {
  for (;;) {
    if (is_leave_key(rt.poll_key())) return;
  }
}

}  // namespace voltwise::power
