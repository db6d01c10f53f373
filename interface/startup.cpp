// ZEMOE001: not built yet; shows its frame and goes back to the menu on M.
#include "interface/startup.h"

#include <cctype>

#include "common/routines.h"
#include "common/runtime.h"

namespace voltwise {

void run_interfacing_module(Runtime& rt) {
  Screen& s = rt.screen;
  s.screen_init();
  s.set_colour(15, 1);
  draw_frame(s);
  for (;;) {
    const std::string key = rt.wait_key();
    if (key.size() == 1 && std::toupper(static_cast<unsigned char>(key[0])) == 'M')
      rt.switch_program("ZEMOMENU");
  }
}

}  // namespace voltwise
