#include "app/port_setup.h"

#include <cstdlib>

namespace voltwise {

namespace {
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
}  // namespace

std::optional<PortSetup> make_port_from_settings(BusClock& clock, const std::string& sim_text,
                                                 std::string& error) {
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
  auto bench = std::make_unique<SimBench>(settings, clock);
  setup.bench = bench.get();
  setup.port = std::move(bench);
  return setup;
}

}  // namespace voltwise
