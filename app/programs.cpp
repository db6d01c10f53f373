/*
 * Pairs each program name with the function that runs it; the table has static storage, so the
 * returned span stays valid after the call.
 */
#include "app/programs.h"

#include <array>

#include "diode/startup.h"
#include "interface/startup.h"
#include "menu/main_menu.h"
#include "power/startup.h"

namespace voltwise {

std::span<const ProgramEntry> suite_programs() {
  static constexpr std::array<ProgramEntry, 4> kPrograms = {{
      {"ZEMOMENU", menu::run_main_menu},
      {"ZEMOJ001", power::run_module},
      {"ZEMOE001", interface::run_module},
      {"ZEMOF001", diode::run_module},
  }};
  return kPrograms;
}

}  // namespace voltwise
