#include "app/page_catalogue.h"

#include <cctype>
#include <stdexcept>

namespace voltwise {

namespace {

// Entries of the main menu and of the power-supply sub-menu.
constexpr int kSimpleDiode = 7, kLed = 8, kZener = 9, kPortDisplay = 10, kCounter = 11,
              kPulses = 12, kScope = 13, kConverter = 14, kLogic = 15, kPowerSupplies = 24;
constexpr int kTransformer = 0, kHalfWave = 1, kBiPhase = 2, kBridge = 3, kNegativeDual = 4,
              kMiscellany = 5;

}  // namespace

std::span<const PageRoute> page_catalogue() {
  // Title, route from the main menu, program, hand-off file, keys from its start, what M leads
  // to. Two diode pages start on other ports and input lines than the first, so that what the
  // tests check of the hand-off file on the way out covers every item.
  // clang-format off
  static const std::vector<PageRoute> kPages = {
      {"Main menu", {}, "ZEMOMENU", "", "", ""},
      {"Simple diode", {kSimpleDiode}, "ZEMOF001", " 0\n 7\n 0\n 0\n", "", "Main menu"},
      {"Light emitting diode", {kLed}, "ZEMOF001", " 1\n 8\n 1\n 3\n", "", "Main menu"},
      {"Zener diode", {kZener}, "ZEMOF001", " 2\n 9\n 2\n 4\n", "", "Main menu"},
      {"Parallel port data display/set", {kPortDisplay},
       "ZEMOE001", " 0\n 10\n 0\n 0\n", "", "Main menu"},
      {"Computer as frequency counter", {kCounter},
       "ZEMOE001", " 1\n 11\n 0\n 0\n", "", "Main menu"},
      {"Pulse input waveform display", {kPulses},
       "ZEMOE001", " 2\n 12\n 0\n 0\n", "", "Main menu"},
      {"Analogue input waveform display", {kScope},
       "ZEMOE001", " 3\n 13\n 0\n 0\n", "", "Main menu"},
      {"Analogue-digital-analogue demo", {kConverter},
       "ZEMOE001", " 4\n 14\n 0\n 0\n", "", "Main menu"},
      {"Digital sampling and logic demo", {kLogic},
       "ZEMOE001", " 5\n 15\n 0\n 0\n", "", "Main menu"},
      {"Power supplies", {kPowerSupplies}, "ZEMOJ001", "", "", "Main menu"},
      {"Transformer principle", {kPowerSupplies, kTransformer},
       "ZEMOJ001", "", "{ENTER}", "Power supplies"},
      {"Half-wave rectifier", {kPowerSupplies, kHalfWave},
       "ZEMOJ001", "", "{DOWN}{ENTER}", "Power supplies"},
      {"Full-wave bi-phase rectifier", {kPowerSupplies, kBiPhase},
       "ZEMOJ001", "", "{DOWN}{DOWN}{ENTER}", "Power supplies"},
      {"Full-wave bridge rectifier", {kPowerSupplies, kBridge},
       "ZEMOJ001", "", "{PGDN}{ENTER}", "Power supplies"},
      {"Negative and dual-rail supplies", {kPowerSupplies, kNegativeDual},
       "ZEMOJ001", "", "{RIGHT}{ENTER}", "Power supplies"},
      {"Power supply miscellany", {kPowerSupplies, kMiscellany},
       "ZEMOJ001", "", "{RIGHT}{DOWN}{ENTER}", "Power supplies"},
  };
  // clang-format on
  return kPages;
}

const PageRoute& page_titled(std::string_view title) {
  for (const PageRoute& page : page_catalogue())
    if (page.title == title) return page;
  throw std::out_of_range("no page is titled \"" + std::string(title) + "\"");
}

Result<const PageRoute*> find_page(std::string_view name) {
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
  if (wanted.empty()) return fail("no page name given; the pages are: " + names);
  if (matches == 0) return fail(shown + " is not the name of a page; the pages are: " + names);
  return fail(shown + " fits more than one page; the pages are: " + names);
}

}  // namespace voltwise
