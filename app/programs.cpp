#include "app/programs.h"

#include <array>

#include "diode/startup.h"
#include "interface/startup.h"
#include "menu/main_menu.h"
#include "power/startup.h"

namespace voltwise {

std::span<const ProgramEntry> suite_programs() {
  static constexpr std::array<ProgramEntry, 4> kPrograms = {{
      {"ZEMOMENU", run_main_menu},
      {"ZEMOJ001", run_power_supply_module},
      {"ZEMOE001", run_interfacing_module},
      {"ZEMOF001", run_diode_module},
  }};
  return kPrograms;
}

}  // namespace voltwise
