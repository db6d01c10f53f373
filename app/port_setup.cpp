/*
 * Turns the environment settings into one ready port, or into an error that tells a bad setting
 * from a device or recording that would not open. The setting picks the branch: ppdev wraps a
 * Linux system object, firmata connects a board while a callback shows the wait and paces the
 * backend, and sim or an empty setting builds a simulated bench. For the bench, the texts are
 * applied first, then the sound sources they name are opened, and only then is the bench
 * constructed from the finished settings.
 */
#include "app/port_setup.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "common/page_drawing.h"
#ifndef __EMSCRIPTEN__
#include "port/firmata.h"
#include "port/recording.h"
#include "port/serial.h"
#endif

namespace voltwise {

namespace {
// An unset variable reads the same as an empty one, so callers test only for empty; a null pointer
// must not reach std::string.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

void show_board_connecting(Screen& s, const std::string& text) {
  s.screen_init();
  s.set_colour(15, 1);
  draw_frame(s);
  // A 20-character text starts at column 41 - 10 = 31; from 82 characters on the subtraction falls
  // below 1 and the text stays at column 1.
  const int column = std::max(1, 41 - static_cast<int>(text.size()) / 2);
  print_at(s, 10, column, 14, text);
  print_at(s, 12, 25, 11, "THE BOARD STARTS IN ABOUT 2 SECONDS");
}

std::function<void(const std::string&)> board_wait(ConnectView view) {
  // The last text drawn is kept inside the callable and starts empty, so a repeated text only
  // paces. The view holds references, so its screen and backend must outlive the returned
  // function.
  return [view, shown = std::string()](const std::string& text) mutable {
    if (text != shown) {
      show_board_connecting(view.screen, text);
      shown = text;
    }
    view.backend.pace(view.screen);
  };
}

namespace {
#ifndef __EMSCRIPTEN__

Result<PortSetup, PortSetupError> make_firmata_port(BusClock& clock, ConnectView* view) {
  auto settings = FirmataSettings::parse(env("VOLTWISE_FIRMATA"));
  if (!settings) return PortSetupError{settings.error()};
  // Said when the setting is read, before any device is looked for.
  const auto speeds = serial_speeds();
  if (std::find(speeds.begin(), speeds.end(), settings->baud) == speeds.end()) {
    std::string list;
    for (int s : speeds) list += (list.empty() ? "" : ", ") + std::to_string(s);
    return PortSetupError{"VOLTWISE_FIRMATA: baud=" + std::to_string(settings->baud) +
                          " is not a serial speed this system sets (" + list + ")"};
  }
  const auto on_wait = view ? board_wait(*view) : [](const std::string&) {};
  auto board = connect_firmata_board(*settings, "/dev", &clock, on_wait);
  // The settings were good: the board could not be reached.
  if (!board) return PortSetupError{board.error(), true};
  if (view) view->screen.screen_init();
  PortSetup setup;
  setup.port = std::move(*board);
  setup.real_clock = true;
  return setup;
}
#endif
}  // namespace

Result<void> open_sound_sources(SimSettings& settings, const AudioOpener& open_audio) {
  std::map<std::string, std::shared_ptr<AudioSignal>> files, inputs;
  Result<void> first_failure;
  auto open = [&](bool live, const std::string& where) -> std::shared_ptr<AudioSignal> {
    // Live inputs and files are kept in separate maps, so a device and a file of the same name do
    // not share a signal.
    auto& opened = live ? inputs : files;
    if (auto it = opened.find(where); it != opened.end()) return it->second;
    // This error stands only when a live input is wanted and no opener was given; the other paths
    // overwrite it.
    Result<std::shared_ptr<AudioSignal>> signal =
        fail("the sound input (audio) is not available here; a recording (file:PATH) is");
    if (live) {
      if (open_audio) signal = open_audio(where);
    } else {
#ifdef __EMSCRIPTEN__
      signal =
          fail("recording " + where + ": recordings (file:PATH) are not available in the browser");
#else
      if (auto recording = Recording::open(where); recording)
        signal = std::shared_ptr<AudioSignal>(std::move(*recording));
      else
        signal = recording.error_value();
#endif
    }
    if (!signal || !*signal) {
      if (first_failure.ok())
        first_failure = fail(signal.error().empty() ? "cannot open " + where : signal.error());
      // The failure is remembered as null, so a second source of the same name does not try again;
      // sources with other names are still opened.
      opened[where] = nullptr;
      return nullptr;
    }
    opened[where] = *signal;
    return *signal;
  };
  using S = SignalSource::Kind;
  using A = AnalogueSource::Kind;
  if (settings.adc.kind == A::Audio || settings.adc.kind == A::File)
    settings.adc.signal = open(settings.adc.kind == A::Audio, settings.adc.where);
  for (SignalSource& in : settings.inputs)
    if (in.kind == S::Audio || in.kind == S::File) in.signal = open(in.kind == S::Audio, in.where);
  return first_failure;
}

Result<PortSetup, PortSetupError> make_port_from_settings(BusClock& clock,
                                                          const std::string& sim_text,
                                                          const AudioOpener& open_audio,
                                                          [[maybe_unused]] ConnectView* view) {
  const std::string kind = env("VOLTWISE_PORT");
#ifndef __EMSCRIPTEN__  // the browser has no parallel port
  if (kind == "ppdev") {
    std::map<int, std::string> map;
    if (const std::string m = env("VOLTWISE_PPDEV"); !m.empty()) {
      auto parsed = parse_ppdev_map(m);
      if (!parsed) return PortSetupError{parsed.error()};
      map = std::move(*parsed);
    }
    PortSetup setup;
    setup.system = make_linux_ppdev_system();
    // The port uses the system object by reference. PortSetup declares system before port, so the
    // port is destroyed first.
    setup.port = std::make_unique<PpdevPort>(*setup.system, std::move(map));
    return setup;
  }
  if (kind == "firmata") return make_firmata_port(clock, view);
#endif
  if (!kind.empty() && kind != "sim")
    return PortSetupError{"VOLTWISE_PORT: \"" + kind + "\" is none of sim, ppdev, firmata"};
  const std::array<std::string, 2> texts{env("VOLTWISE_SIM"), sim_text};
  return make_sim_port(clock, texts, open_audio);
}

Result<PortSetup, PortSetupError> make_sim_port(BusClock& clock, std::span<const std::string> texts,
                                                const AudioOpener& open_audio) {
  SimSettings settings = SimSettings::defaults();
  for (const std::string& text : texts)
    if (auto applied = settings.apply(text); !applied) return PortSetupError{applied.error()};
  if (auto opened = open_sound_sources(settings, open_audio); !opened)
    return PortSetupError{opened.error(), true};
  PortSetup setup;
  auto bench = std::make_unique<SimBench>(settings, clock);
  // The raw pointer and live() are taken before the move empties the local owner; the bench itself
  // stays at the same address.
  setup.bench = bench.get();
  setup.real_clock = bench->live();  // a live sound input runs on the real clock
  setup.port = std::move(bench);
  return setup;
}

}  // namespace voltwise
