/*
 * Keeps the current port and its addresses in step, and provides the shared way out to the menu.
 * Leaving stores the port and line choice first, then zeroes the outputs, then switches program.
 */
#include "interface/module.h"

#include "common/numbers.h"
#include "common/runtime.h"
#include "port/port.h"

namespace voltwise::interface {

const char* port_text(const Module& m) { return kPortTexts[m.port_index]; }

void select_port(Module& m, int index) {
  m.port_index = index;
  // The text is the single source of the address: &H378 gives base 0x378 and status 0x379.
  m.base_address = static_cast<int>(numeric_value(port_text(m)));
  m.status_address = m.base_address + 1;
}

void next_port(Runtime& rt, Module& m, int row, int column) {
  select_port(m, m.port_index >= 2 ? 0 : m.port_index + 1);
  Screen& s = rt.screen;
  s.set_colour(14);
  s.locate(row, column);
  s.print_text(port_text(m), Break::Yes);
  s.set_colour(15);
}

void clear_outputs(Runtime& rt, const Module& m) {
  for (const int base : rt.data_registers_set())
    if (base != m.base_address) rt.port_write(base, 0);
  rt.port_write(m.base_address, 0);
}

void return_to_menu(Runtime& rt, Module& m) {
  write_handoff(rt, {m.handoff[0], m.handoff[1], number_text(static_cast<float>(m.port_index)),
                     number_text(static_cast<float>(m.active_line))});
  clear_outputs(rt, m);
  rt.switch_program("ZEMOMENU");
}

float timer_elapsed_s(float start_s, float now_s) {
  // From 86399.5 to 0.5 the difference is -86399, corrected to 1 second. One midnight at most can
  // be allowed for.
  float d = now_s - start_s;
  if (d < 0) d += 86400.0f;  // the timer passed midnight
  return d;
}

}  // namespace voltwise::interface
