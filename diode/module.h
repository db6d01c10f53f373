// ZEMOF001, the diode module: its state (the values every page of the module shares), the
// routines the pages share and the pages. One Module is made for each program start.
#pragma once

#include <array>
#include <string>

#include "common/handoff.h"

namespace voltwise {
class Runtime;
}

namespace voltwise::diode {

inline constexpr int kZenerCount = 16;
inline constexpr int kResistorCount = 217;

struct Module {
  // Entries 1 to 16 and 1 to 217 are kept at [k - 1]; use the accessors below.
  std::array<std::string, kZenerCount> zener_voltages{};
  std::array<std::string, kResistorCount> resistor_labels{};
  std::array<float, kResistorCount> resistor_values{};
  // The hand-off file's items as read; the port number and its data register.
  HandoffItems handoff{};
  int port_number = 0;
  int data_register = 0;
  // The running angle of sine_step, in degrees; each page sets it to 0 when it starts.
  float phase = 0;

  const std::string& zener_voltage(int k) const {
    return zener_voltages[static_cast<std::size_t>(k - 1)];
  }
  const std::string& resistor_label(int k) const {
    return resistor_labels[static_cast<std::size_t>(k - 1)];
  }
  float resistor_value(int k) const { return resistor_values[static_cast<std::size_t>(k - 1)]; }
};

// Writes the hand-off file (first, second and fourth items as read, the port number in number
// form) and switches to the main menu.
[[noreturn]] void return_to_menu(Runtime& rt, const Module& m);

// The magnitude of a value with at least one decimal and a 0 before the point, no sign and no
// blank: 0 -> "0.0", 0.7 -> "0.7", -1.3 -> "1.3", 8.25 -> "8.25".
std::string decimal_text(float value);

// The pages, one a file; each runs until M and leaves through return_to_menu.
[[noreturn]] void show_simple_diode_page(Runtime& rt, Module& m);
[[noreturn]] void show_led_page(Runtime& rt, Module& m);
[[noreturn]] void show_zener_page(Runtime& rt, Module& m);

}  // namespace voltwise::diode
