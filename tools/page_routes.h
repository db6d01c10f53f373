// Every page of the suite and the way to it from its program's start with the headless runner's
// keys: for the README's key tables (tools/key_tables.cpp) and the tests that visit every page.
#pragma once

namespace voltwise {

struct PageVisit {
  const char* title;
  const char* program;
  const char* handoff;  // nullptr: the default " 0" four times
  const char* keys;     // the way from the program's start to the page
  const char* back_to;  // the title of what M and Escape lead to
};

inline const PageVisit kPages[] = {
    {"Main menu", "ZEMOMENU", nullptr, "", nullptr},
    {"Transformer principle", "ZEMOJ001", nullptr, "{ENTER}", "Power supplies"},
    {"Half-wave rectifier", "ZEMOJ001", nullptr, "{DOWN}{ENTER}", "Power supplies"},
    {"Full-wave bi-phase rectifier", "ZEMOJ001", nullptr, "{DOWN}{DOWN}{ENTER}", "Power supplies"},
    {"Full-wave bridge rectifier", "ZEMOJ001", nullptr, "{PGDN}{ENTER}", "Power supplies"},
    {"Negative and dual-rail supplies", "ZEMOJ001", nullptr, "{RIGHT}{ENTER}", "Power supplies"},
    {"Power supply miscellany", "ZEMOJ001", nullptr, "{RIGHT}{DOWN}{ENTER}", "Power supplies"},
    {"Power supplies", "ZEMOJ001", nullptr, "", "Main menu"},
    {"Parallel port data display/set", "ZEMOE001", " 0\n 10\n 0\n 0\n", "", "Main menu"},
    {"Computer as frequency counter", "ZEMOE001", " 1\n 11\n 0\n 0\n", "", "Main menu"},
    {"Pulse input waveform display", "ZEMOE001", " 2\n 12\n 0\n 0\n", "", "Main menu"},
    {"Analogue input waveform display", "ZEMOE001", " 3\n 13\n 0\n 0\n", "", "Main menu"},
    {"Analogue-digital-analogue demo", "ZEMOE001", " 4\n 14\n 0\n 0\n", "", "Main menu"},
    {"Digital sampling and logic demo", "ZEMOE001", " 5\n 15\n 0\n 0\n", "", "Main menu"},
    {"Simple diode", "ZEMOF001", " 0\n 7\n 0\n 0\n", "", "Main menu"},
    {"Light emitting diode", "ZEMOF001", " 1\n 8\n 1\n 3\n", "", "Main menu"},
    {"Zener diode", "ZEMOF001", " 2\n 9\n 2\n 4\n", "", "Main menu"},
};

}  // namespace voltwise
