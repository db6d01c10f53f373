// ZEMOJ001: the power-supply module. It always opens its own sub-menu, moves between its pages
// inside the program and goes back to ZEMOMENU from the sub-menu. It never reads or writes the
// hand-off file.
#include "power/startup.h"

#include <array>
#include <memory>

#include "common/page_drawing.h"
#include "common/runtime.h"
#include "common/topic_pages.h"
#include "power/module.h"

namespace voltwise::power {

namespace {

// The page of each topic number of the sub-menu's table.
constexpr std::array<PageFunction<Module>, 6> kTopicPages = {
    show_transformer_page, show_half_wave_page,  show_bi_phase_page,
    show_bridge_page,      show_miscellany_page, show_negative_dual_page};

}  // namespace

void run_module(Runtime& rt) {
  Screen& s = rt.screen;
  s.screen_init();
  s.set_colour(15, 1);
  // The list and the images are large enough to keep off the stack.
  auto st = std::make_unique<Module>();
  st->version = "V1.1";
  clear_inner_area(s);

  // The junction dot the static pages put wherever wires meet.
  s.draw_circle({103, 104}, 3, 15);
  s.flood_fill({103, 104}, 15, 15);
  st->dot_image = s.capture_rect({100, 100}, {108, 108});
  clear_inner_area(s);

  print_at(s, 10, 35, 15, "SETTING UP");
  draw_frame(s);
  print_at(s, 10, 35, 15, "          ");
  st->submenu.emplace(kSubmenuTable);

  // The "MAIN MENU" entry's topic is none of the pages'.
  for (;;) {
    const auto page = page_of_topic(kTopicPages, static_cast<float>(show_submenu(rt, *st)));
    if (page == nullptr) rt.switch_program("ZEMOMENU");
    page(rt, *st);
  }
}

}  // namespace voltwise::power
