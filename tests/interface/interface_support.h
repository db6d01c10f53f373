// Runs of ZEMOE001 on one topic through the headless runner.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/suite_fixture.h"

namespace voltwise::testing {

inline constexpr int kBase0 = 0x378, kBase1 = 0x278, kBase2 = 0x3BC;

// The main menu's entry of the module's first topic (the port display); topic t is entry 10 + t.
inline constexpr int kFirstEntry = 10;

inline HeadlessResult run_topic(const SuiteDir& d, int topic, const std::string& keys,
                                const std::string& sim = "", int port = 0, int line = 0,
                                std::optional<double> start_s = std::nullopt) {
  d.write("ZEMOPATH.TXT", handoff(topic, kFirstEntry + topic, port, line));
  return d.run("ZEMOE001", keys, sim, start_s);
}

// The writes to one address, in order.
inline std::vector<int> writes_to(const HeadlessResult& r, int address) {
  std::vector<int> out;
  for (const auto& [a, v] : r.port_writes)
    if (a == address) out.push_back(v);
  return out;
}

// Whether the run left ZEMOE001 for the menu.
inline bool went_to_menu(const HeadlessResult& r) { return r.outcome.last_program == "ZEMOMENU"; }

}  // namespace voltwise::testing
