// ZEMOJ001: the power-supply module. It always opens its own sub-menu, moves between its pages
// inside the program and goes back to ZEMOMENU from the sub-menu. It never reads or writes the
// hand-off file.
#include "power/startup.h"

#include <memory>

#include "common/page_drawing.h"
#include "common/runtime.h"
#include "power/pages.h"
#include "power/state.h"

namespace voltwise {

void run_power_supply_module(Runtime& rt) {
  Screen& s = rt.screen;
  s.screen_init();
  s.set_colour(15, 1);
  // The list and the images are large enough to keep off the stack.
  auto st = std::make_unique<power::PowerState>();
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
  st->submenu.emplace(power::kSubmenuTable);

  for (;;) {
    switch (power::show_submenu(rt, *st)) {
      case 0: power::show_transformer_page(rt, *st); break;
      case 1: power::show_half_wave_page(rt, *st); break;
      case 2: power::show_bi_phase_page(rt, *st); break;
      case 3: power::show_bridge_page(rt, *st); break;
      case 4: power::show_miscellany_page(rt, *st); break;
      case 5: power::show_negative_dual_page(rt, *st); break;
      default: rt.switch_program("ZEMOMENU");
    }
  }
}

}  // namespace voltwise
