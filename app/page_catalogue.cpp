#include "app/page_catalogue.h"

#include <cctype>

namespace voltwise {

namespace {

// Entries of the main menu and of the power-supply sub-menu.
constexpr int kSimpleDiode = 7, kLed = 8, kZener = 9, kPortDisplay = 10, kCounter = 11,
              kPulses = 12, kScope = 13, kConverter = 14, kLogic = 15, kPowerSupplies = 24;
constexpr int kTransformer = 0, kHalfWave = 1, kBiPhase = 2, kBridge = 3, kNegativeDual = 4,
              kMiscellany = 5;

}  // namespace

std::span<const PageRoute> page_catalogue() {
  static const std::vector<PageRoute> kPages = {
      {"Main menu", {}},
      {"Simple diode", {kSimpleDiode}},
      {"Light emitting diode", {kLed}},
      {"Zener diode", {kZener}},
      {"Parallel port data display/set", {kPortDisplay}},
      {"Computer as frequency counter", {kCounter}},
      {"Pulse input waveform display", {kPulses}},
      {"Analogue input waveform display", {kScope}},
      {"Analogue-digital-analogue demo", {kConverter}},
      {"Digital sampling and logic demo", {kLogic}},
      {"Power supplies", {kPowerSupplies}},
      {"Transformer principle", {kPowerSupplies, kTransformer}},
      {"Half-wave rectifier", {kPowerSupplies, kHalfWave}},
      {"Full-wave bi-phase rectifier", {kPowerSupplies, kBiPhase}},
      {"Full-wave bridge rectifier", {kPowerSupplies, kBridge}},
      {"Negative and dual-rail supplies", {kPowerSupplies, kNegativeDual}},
      {"Power supply miscellany", {kPowerSupplies, kMiscellany}},
  };
  return kPages;
}

const PageRoute* find_page(std::string_view name, std::string& error) {
  const std::string wanted = page_name(name);
  std::string names;
  const PageRoute* found = nullptr;
  int matches = 0;
  for (const auto& page : page_catalogue()) {
    const std::string n = page_name(page.title);
    names += (names.empty() ? "" : ", ") + n;
    if (wanted.empty() || n.compare(0, wanted.size(), wanted) != 0) continue;
    if (n == wanted) return &page;  // a whole name wins over longer ones it starts
    found = &page;
    ++matches;
  }
  if (matches == 1) return found;
  const std::string shown = "\"" + std::string(name) + "\"";
  if (wanted.empty())
    error = "no page name given; the pages are: " + names;
  else if (matches == 0)
    error = shown + " is not the name of a page; the pages are: " + names;
  else
    error = shown + " fits more than one page; the pages are: " + names;
  return nullptr;
}

}  // namespace voltwise
