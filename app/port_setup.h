// Chooses the port backend from the settings: VOLTWISE_PORT=sim (the default) or ppdev;
// VOLTWISE_PPDEV maps base addresses to devices; VOLTWISE_SIM (or --sim) sets the bench.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "port/port.h"
#include "port/ppdev.h"
#include "port/sim.h"

namespace voltwise {

struct PortSetup {
  std::unique_ptr<PpdevSystem> system;  // kept alive for a ppdev port
  std::unique_ptr<Port> port;
  SimBench* bench = nullptr;  // the simulated bench, when that is the port
};

// sim_text: bench settings given on the command line (they override VOLTWISE_SIM), may be empty.
std::optional<PortSetup> make_port_from_settings(BusClock& clock, const std::string& sim_text,
                                                 std::string& error);

}  // namespace voltwise
