// Chooses the port backend from the settings: VOLTWISE_PORT=sim (the default), ppdev or
// firmata; VOLTWISE_PPDEV maps base addresses to devices; VOLTWISE_SIM (or --sim) sets the
// bench; VOLTWISE_FIRMATA names the board's serial device and its options.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/backend.h"
#include "common/result.h"
#include "common/screen.h"
#include "port/audio_signal.h"
#include "port/port.h"
#include "port/ppdev.h"
#include "port/sim.h"

namespace voltwise {

struct PortSetup {
  std::unique_ptr<PpdevSystem> system;  // kept alive for a ppdev port
  std::unique_ptr<Port> port;
  SimBench* bench = nullptr;  // the simulated bench, when that is the port
  bool real_clock = false;    // a device that runs on the real clock (a board, a sound input)
};

// Where a backend shows that a device is being connected (a board takes a few seconds).
struct ConnectView {
  Screen& screen;
  Backend& backend;
};

// The suite's frame with `text` in it, while a board starts.
void show_board_connecting(Screen& screen, const std::string& text);

// What a board's connection calls while it waits: the view shows the wait (drawn again only
// when the text changes) and its backend paces, so that the picture is shown and keys are taken.
std::function<void(const std::string&)> board_wait(ConnectView view);

// Why there is no port: the line to show, and whether the settings were good but a recording, a
// sound input or a board they name could not be opened (bad input, not a bad setting).
struct PortSetupError {
  std::string message;
  bool source_failed = false;
};

// The simulated bench with the settings `texts` applied in order (a later one overrides), and
// the recordings and sound inputs they name opened.
Result<PortSetup, PortSetupError> make_sim_port(BusClock& clock, std::span<const std::string> texts,
                                                const AudioOpener& open_audio = {});

// sim_text: bench settings given on the command line (they override VOLTWISE_SIM), may be empty.
// open_audio opens live sound inputs; without it a setting that names one is an error. `view`,
// when given, shows the wait for a board; its backend may throw QuitRequested then.
Result<PortSetup, PortSetupError> make_port_from_settings(BusClock& clock,
                                                          const std::string& sim_text,
                                                          const AudioOpener& open_audio = {},
                                                          ConnectView* view = nullptr);

// Opens the recordings and sound inputs the settings name, each once however many sources share
// it. The error line names the file or device and what is wrong.
Result<void> open_sound_sources(SimSettings& settings, const AudioOpener& open_audio);

}  // namespace voltwise
