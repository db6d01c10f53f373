// One program of the suite in a window. Built four times, once for each program the executable
// starts with (VOLTWISE_PROGRAM); switches to the others happen in the same window.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/port_setup.h"
#include "app/programs.h"
#include "common/host.h"
#include "common/program.h"
#include "common/quit_signals.h"
#include "common/screen.h"
#include "platform/sdl/audio_capture.h"
#include "platform/sdl/sdl_backend.h"

#ifndef VOLTWISE_PROGRAM
#error "VOLTWISE_PROGRAM names the program this executable starts"
#endif

int main() {
  using voltwise::SuiteOutcome;
  const std::string program = VOLTWISE_PROGRAM;
  // Before SDL starts, so that SDL leaves these signals to us.
  voltwise::catch_quit_signals();
  std::string error;
  auto backend = voltwise::SdlBackend::open("Voltwise", error);
  if (!backend) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return 1;
  }
  voltwise::Screen screen;
  voltwise::ConnectView view{screen, *backend};
  std::optional<voltwise::PortSetup> setup;
  try {
    setup = voltwise::make_port_from_settings(*backend, "", error, voltwise::open_sdl_capture,
                                              nullptr, &view);
  } catch (const voltwise::QuitRequested&) {
    // The window was closed, or a signal came, while a board was being connected.
    return voltwise::exit_status_after_signals(0);
  }
  if (!setup) {
    backend.reset();
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return 1;
  }
  const SuiteOutcome outcome =
      voltwise::run_suite(voltwise::suite_programs(), program, screen, *backend, *setup->port);
  // The window goes before anything else takes over the terminal or the process.
  setup.reset();
  backend.reset();
  if (voltwise::quit_signal() != 0) {
    if (outcome.kind == SuiteOutcome::Kind::Failed)
      std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return voltwise::exit_status_after_signals(1);
  }
  switch (outcome.kind) {
    case SuiteOutcome::Kind::Failed:
      std::fprintf(stderr, "%s\n", outcome.message.c_str());
      return 1;
    case SuiteOutcome::Kind::External: {
      std::fflush(nullptr);
      const std::string& path = outcome.external_path;
      ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      std::fprintf(stderr, "%s: cannot start: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    case SuiteOutcome::Kind::Ended:
    case SuiteOutcome::Kind::Quit:
    case SuiteOutcome::Kind::ScriptEnded: break;
  }
  return 0;
}
