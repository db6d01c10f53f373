// One program of the suite in a window: one executable under the four programs' names, which
// starts the program it is called by; switches to the others happen in the same window.
//   ZEMOMENU [--open NAME [--keys SCRIPT] [--stay]]   NAME: a page to open as if chosen from
//   the menu; SCRIPT: keys played on it (the headless runner's key script); --stay: M and
//   Escape open that page afresh instead of leaving it
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/page_catalogue.h"
#include "app/port_setup.h"
#include "app/programs.h"
#include "common/display/quit_signals.h"
#include "common/program.h"
#include "common/screen.h"
#include "common/suite_runner.h"
#include "platform/headless/key_script.h"
#include "platform/sdl/audio_capture.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/start_failure.h"

namespace {

// The program of the suite this executable was called as; the main menu for any other name.
std::string program_called(const char* argv0) {
  std::string name = argv0 ? argv0 : "";
  if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return voltwise::find_program(voltwise::suite_programs(), name) ? name : "ZEMOMENU";
}

}  // namespace

int main(int argc, char** argv) {
  using voltwise::SuiteOutcome;
  std::string program = program_called(argc > 0 ? argv[0] : nullptr);
  voltwise::SuiteSession session;
  // A lesson: keys played on the page opened by name, and whether M and Escape keep to it.
  std::optional<std::string> lesson_script;
  bool stay = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--open" && i + 1 < argc) {
      const auto page = voltwise::find_page(argv[++i]);
      if (!page) {
        voltwise::report_start_failure(program + ": --open: " + page.error());
        return 2;
      }
      session = voltwise::SuiteSession((*page)->choices);
      program = voltwise::kPagesOpenFrom;
    } else if (arg == "--keys" && i + 1 < argc) {
      lesson_script = argv[++i];
    } else if (arg == "--stay") {
      stay = true;
    } else {
      voltwise::report_start_failure(program + ": bad argument \"" + arg + "\" (usage: " + program +
                                     " [--open NAME [--keys SCRIPT] [--stay]])");
      return 2;
    }
  }
  if ((lesson_script || stay) && program != voltwise::kPagesOpenFrom) {
    voltwise::report_start_failure(program + ": --keys and --stay go with --open NAME");
    return 2;
  }
  if (lesson_script || stay) {
    auto keys = voltwise::lesson_keys(lesson_script.value_or(""));
    // A bad lesson is said in one sentence; the page opens without it.
    if (!keys)
      std::fprintf(stderr, "%s: --keys: %s; the page opens without them.\n", program.c_str(),
                   keys.error().c_str());
    session.set_lesson(keys ? std::move(*keys) : std::vector<voltwise::Key>{}, stay);
  }
  auto opened = voltwise::SdlBackend::open("Voltwise");
  if (!opened) {
    voltwise::report_start_failure(program + ": " + opened.error());
    return 1;
  }
  auto backend = std::move(*opened);
  // Once SDL has its own handlers, which ours pass each signal on to.
  voltwise::catch_quit_signals();
  voltwise::Screen screen;
  voltwise::ConnectView view{screen, *backend};
  std::optional<voltwise::PortSetup> setup;
  try {
    auto made = voltwise::make_port_from_settings(*backend, "", voltwise::open_sdl_capture, &view);
    if (!made) {
      backend.reset();
      voltwise::report_start_failure(program + ": " + made.error());
      return 1;
    }
    setup = std::move(*made);
  } catch (const voltwise::QuitRequested&) {
    // The window was closed, or a signal came, while a board was being connected.
    return voltwise::exit_status_after_signals(0);
  }
  const SuiteOutcome outcome = voltwise::run_suite(voltwise::suite_programs(), program, screen,
                                                   *backend, *setup->port, std::nullopt, &session);
  // The window goes before anything else takes over the terminal or the process.
  setup.reset();
  backend.reset();
  if (voltwise::quit_signal() != 0) {
    if (outcome.kind == SuiteOutcome::Kind::Failed)
      std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return voltwise::exit_status_after_signals(1);
  }
  switch (outcome.kind) {
    case SuiteOutcome::Kind::Failed: voltwise::report_start_failure(outcome.message); return 1;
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
