// ZEMOE001, the computer-interfacing module: its state (the module-wide values), the routines
// its pages share and the pages. One Module is made for each program start.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/handoff.h"
#include "common/page_keys.h"

namespace voltwise {
class Runtime;
}

namespace voltwise::interface {

struct Module {
  HandoffItems handoff;  // as read at start-up; items 1 and 2 go back unchanged
  int port_index = 0;
  int base_address = 0x378;
  int status_address = 0x379;
  int active_line = 0;
  // Entry v: the 8 bits of v, most significant first, "0"/"1" separated by blanks.
  std::array<std::string, 256> bit_text{};
  // Pixels per sample: 1/1024 up to 1 (0 to 10), then 1 up to 1024 (11 to 21).
  std::array<float, 22> scale_steps{};
  // One star under digit n of a heading "4 3 2 1 0".
  std::array<std::string, 5> line_markers{};
};

// The port text of the module's current port.
const char* port_text(const Module& m);
// Port index 0 to 2 and the addresses that follow from its text.
void select_port(Module& m, int index);
// The next port (0, 1, 2, 0, ...); its text is shown in yellow at (row, column). Nothing is
// written to the new port.
void next_port(Runtime& rt, Module& m, int row, int column);
// Writes the hand-off file, clears the outputs (those the module left set on other ports, then
// the current port's) and switches to ZEMOMENU.
[[noreturn]] void return_to_menu(Runtime& rt, Module& m);
// Writes 0 to every data register the module left set, the current port's last (always). Used on
// the ways out, so no output the student set stays driven after the module has gone.
void clear_outputs(Runtime& rt, const Module& m);

// The keys every page of the module answers, for its key table.
inline constexpr KeyButton kPortKey{Key::of('P'), "Port",
                                    "steps the port address: &H378, &H278, &H3BC"};
inline constexpr KeyButton kLineKey{Key::of('B'), "Input line", "steps the input line: 0 to 4"};
inline constexpr KeyButton kHoldKey{Key::of('H'), "Hold",
                                    "holds the picture until the next key, which is then dropped"};

// The pages, one a file; each runs until M and leaves through return_to_menu.
[[noreturn]] void show_port_display_page(Runtime& rt, Module& m);
[[noreturn]] void show_frequency_counter_page(Runtime& rt, Module& m);
[[noreturn]] void show_pulse_recorder_page(Runtime& rt, Module& m);
[[noreturn]] void show_analogue_scope_page(Runtime& rt, Module& m);
[[noreturn]] void show_converter_demo_page(Runtime& rt, Module& m);
[[noreturn]] void show_logic_demo_page(Runtime& rt, Module& m);

// One gate of the frequency counter. It opens on a tick of the seconds timer and closes on the
// first tick at least one second later (19 ticks, across midnight too), counting the level
// changes on the masked line in between.
struct Gate {
  float edges = 0;
  int ticks = 0;  // the gate's length in ticks of the seconds timer
  // What the port answered had a gap meanwhile (a live source the page fell behind): the count
  // is not a reading.
  bool interrupted = false;
};
// One gate on the line; nothing when a key came first.
std::optional<Gate> count_edges_in_gate(Runtime& rt, int status_address, int mask);
// The frequency a gate measured: half the edges over the gate's length, to the nearest half hertz.
float gate_frequency_hz(const Gate& gate);

// One result of the serial converter on the port, clocked out bit by bit (0 to 255).
int read_converter(Runtime& rt, const Module& m);

// Seconds from `start_s` to `now_s` on the seconds timer, which wraps to 0 at midnight.
float timer_elapsed_s(float start_s, float now_s);

}  // namespace voltwise::interface
