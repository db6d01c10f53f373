// Chooses the port backend from the settings: VOLTWISE_PORT=sim (the default) or ppdev;
// VOLTWISE_PPDEV maps base addresses to devices; VOLTWISE_SIM (or --sim) sets the bench.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "port/audio_signal.h"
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
// open_audio opens live sound inputs; without it a setting that names one is an error. When a
// recording or a sound input cannot be opened, *source_failed (if given) is set, besides the
// error: that is bad input, not a bad setting.
std::optional<PortSetup> make_port_from_settings(BusClock& clock, const std::string& sim_text,
                                                 std::string& error,
                                                 const AudioOpener& open_audio = {},
                                                 bool* source_failed = nullptr);

// Opens the recordings and sound inputs the settings name, each once however many sources share
// it. Gives one line naming the file or device and what is wrong, or nothing.
std::optional<std::string> open_sound_sources(SimSettings& settings, const AudioOpener& open_audio);

}  // namespace voltwise
