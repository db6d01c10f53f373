// ZEMOJ001, the power-supply module: its state (the values it keeps for the life of the program:
// the sub-menu's list and highlight, the images its pages put, and the shared drawing and
// waveform values), the sub-menu and the pages. One Module is made for each program start.
// Each page draws itself inside the frame, runs its own key loop and returns when M, m or
// Escape is pressed, so that the sub-menu is shown again.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "common/page_keys.h"
#include "common/runtime.h"
#include "common/selection_list.h"
#include "common/types.h"

namespace voltwise::power {

// Entry text (34 characters), topic digit, blank, program name; ended by "*".
// clang-format off
inline constexpr std::array<std::string_view, 8> kSubmenuTable = {
    "TRANSFORMERS - PRINCIPLE          0 ZEMOJ001",
    "RECTIFIER - HALF-WAVE             1 ZEMOJ001",
    "RECTIFIER - FULL-WAVE BI-PHASE    2 ZEMOJ001",
    "RECTIFIER - FULL-WAVE BRIDGE      3 ZEMOJ001",
    "NEGATIVE AND DUAL-RAIL SUPPLIES   5 ZEMOJ001",
    "POWER SUPPLY MISCELLANY           4 ZEMOJ001",
    "MAIN MENU                         6 ZEMOMENU",
    "*",
};
// clang-format on

// The rectifier pages' demonstration states; `Start` is the state before the first one is shown.
enum class Smoothing { Unsmoothed = 0, Ideal = 1, Under = 2, Start = 3 };

struct Module {
  std::string_view version;
  // Loaded from kSubmenuTable during start-up, while "SETTING UP" is shown.
  std::optional<SelectionList> submenu;

  // A filled white dot, 9 x 9, centred 3 right of its left edge and 4 below its top.
  Image dot_image;
  // The capacitor symbol of the rectifier pages, 21 x 73, put by exclusive-or.
  Image capacitor_image;

  // Winding routines: how many turns, and 15 to draw or 0 to erase.
  int turns = 13;
  Colour winding_colour = 15;
  // Text column and row of the transformer symbol on the transformer page.
  int symbol_column = 42;
  int symbol_row = 9;

  // The running angle of sine_step in degrees and its most recent sample.
  float phase = 0;
  float sample = 0;

  // The rectifier pages' simulated capacitor, as fractions of the peak.
  float ripple_level = 0;
  float discharge_level = 0;
  Smoothing smoothing_state = Smoothing::Start;
  // The last plotted point of each rectifier curve.
  int previous_x = 0;
  float previous_input = 0;
  float previous_output = 0;
  float previous_level = 0;
};

// The sine of the phase; the phase then advances 4 degrees. Keeps the sample as well.
float sine_step(Module& st);

// The sub-menu: returns the topic number of the chosen entry; switches to ZEMOMENU itself for
// M, Q and Escape.
int show_submenu(Runtime& rt, Module& st);

void show_transformer_page(Runtime& rt, Module& st);
void show_half_wave_page(Runtime& rt, Module& st);
void show_bi_phase_page(Runtime& rt, Module& st);
void show_bridge_page(Runtime& rt, Module& st);
void show_miscellany_page(Runtime& rt, Module& st);
void show_negative_dual_page(Runtime& rt, Module& st);

// Waits for a plain M or m, or Escape; every other key, extended keys included, is read and
// ignored.
void wait_for_menu_key(Runtime& rt);
// What the reference pages answer: wait_for_menu_key's keys.
inline constexpr std::array<KeyButton, 2> kReferencePageKeys = {keys::kSubmenu,
                                                                keys::kSubmenuEscape};

}  // namespace voltwise::power
