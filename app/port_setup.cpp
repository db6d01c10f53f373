#include "app/port_setup.h"

#include <cstdlib>
#include <map>

#ifndef __EMSCRIPTEN__
#include "port/recording.h"
#endif

namespace voltwise {

namespace {
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
}  // namespace

std::optional<std::string> open_sound_sources(SimSettings& settings,
                                              const AudioOpener& open_audio) {
  std::map<std::string, std::shared_ptr<AudioSignal>> files, inputs;
  std::optional<std::string> failure;
  auto open = [&](bool live, const std::string& where) -> std::shared_ptr<AudioSignal> {
    auto& opened = live ? inputs : files;
    if (auto it = opened.find(where); it != opened.end()) return it->second;
    std::string error;
    std::shared_ptr<AudioSignal> signal;
    if (live) {
      if (open_audio)
        signal = open_audio(where, error);
      else
        error = "the sound input (audio) is not available here; a recording (file:PATH) is";
    } else {
#ifdef __EMSCRIPTEN__
      error = "recording " + where + ": recordings (file:PATH) are not available in the browser";
#else
      signal = Recording::open(where, error);
#endif
    }
    if (!signal && !failure) failure = error.empty() ? "cannot open " + where : error;
    opened[where] = signal;
    return signal;
  };
  using S = SignalSource::Kind;
  using A = AnalogueSource::Kind;
  if (settings.adc.kind == A::Audio || settings.adc.kind == A::File)
    settings.adc.signal = open(settings.adc.kind == A::Audio, settings.adc.where);
  for (SignalSource& in : settings.inputs)
    if (in.kind == S::Audio || in.kind == S::File) in.signal = open(in.kind == S::Audio, in.where);
  return failure;
}

std::optional<PortSetup> make_port_from_settings(BusClock& clock, const std::string& sim_text,
                                                 std::string& error, const AudioOpener& open_audio,
                                                 bool* source_failed) {
  PortSetup setup;
  const std::string kind = env("VOLTWISE_PORT");
#ifndef __EMSCRIPTEN__  // the browser has no parallel port
  if (kind == "ppdev") {
    std::map<int, std::string> map;
    if (const std::string m = env("VOLTWISE_PPDEV"); !m.empty()) {
      auto parsed = parse_ppdev_map(m, error);
      if (!parsed) return std::nullopt;
      map = *parsed;
    }
    setup.system = make_linux_ppdev_system();
    setup.port = std::make_unique<PpdevPort>(*setup.system, std::move(map));
    return setup;
  }
#endif
  if (!kind.empty() && kind != "sim") {
    error = "VOLTWISE_PORT: \"" + kind + "\" is neither sim nor ppdev";
    return std::nullopt;
  }
  SimSettings settings = SimSettings::defaults();
  for (const std::string& text : {env("VOLTWISE_SIM"), sim_text}) {
    if (auto bad = settings.apply(text)) {
      error = *bad;
      return std::nullopt;
    }
  }
  if (auto bad = open_sound_sources(settings, open_audio)) {
    error = *bad;
    if (source_failed) *source_failed = true;
    return std::nullopt;
  }
  auto bench = std::make_unique<SimBench>(settings, clock);
  setup.bench = bench.get();
  setup.port = std::move(bench);
  return setup;
}

}  // namespace voltwise
