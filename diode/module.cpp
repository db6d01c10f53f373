/*
 * Saves the hand-off items before switching to the main menu, and forms the unsigned decimal text
 * that pages print.
 */
#include "diode/module.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "common/runtime.h"

namespace voltwise::diode {

void return_to_menu(Runtime& rt, const Module& m) {
  write_handoff(rt, {m.handoff[0], m.handoff[1], number_text(static_cast<float>(m.port_number)),
                     m.handoff[3]});
  rt.switch_program("ZEMOMENU");
}

std::string decimal_text(float value) {
  const float magnitude = std::fabs(value);
  std::string t = number_text(magnitude);
  // A text with no non-blank gives npos, on which substr would throw, hence the cap.
  t = t.substr(std::min(t.find_first_not_of(' '), t.size()));
  if (std::floor(magnitude) == magnitude) t += ".0";
  if (!t.empty() && t[0] == '.') t = "0" + t;
  return t;
}

}  // namespace voltwise::diode
