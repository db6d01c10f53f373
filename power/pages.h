// The pages of the power-supply module. Each draws itself inside the frame, runs its own key
// loop and returns when M, m or Escape is pressed, so that the sub-menu is shown again.
#pragma once

#include <array>

#include "common/runtime.h"
#include "power/state.h"

namespace voltwise::power {

// The sub-menu: returns the topic number of the chosen page (0-5); switches to ZEMOMENU itself.
int show_submenu(Runtime& rt, PowerState& st);

void show_transformer_page(Runtime& rt, PowerState& st);
void show_half_wave_page(Runtime& rt, PowerState& st);
void show_bi_phase_page(Runtime& rt, PowerState& st);
void show_bridge_page(Runtime& rt, PowerState& st);
void show_miscellany_page(Runtime& rt, PowerState& st);
void show_negative_dual_page(Runtime& rt, PowerState& st);

// Waits for a plain M or m, or Escape; every other key, extended keys included, is read and
// ignored.
void wait_for_menu_key(Runtime& rt);
// What the reference pages answer: wait_for_menu_key's keys.
inline constexpr std::array<KeyButton, 2> kReferencePageKeys = {keys::kSubmenu,
                                                                keys::kSubmenuEscape};

}  // namespace voltwise::power
