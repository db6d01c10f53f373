// Programs and the way they end: a program is an entry function run with a fresh Runtime. The
// run-time ends it by unwinding its page loops with one of these signals, caught by the host.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace voltwise {

class Runtime;

struct ProgramEntry {
  std::string_view name;
  void (*run)(Runtime&);
};

// switch_program: end this program, start the named one.
// `topic` is the title of the chosen topic as the menu shows it, for a notice should the
// program not be installed.
struct SwitchProgram {
  std::string name;
  std::string topic;
};
// end_program: end the suite.
struct EndProgram {};
// The window was closed: end at once, touching no file.
struct QuitRequested {};
// The headless key script is used up.
struct ScriptEnded {};
// A failure that ends the program with one clear line (a missing or malformed file, say).
struct ProgramFailure {
  std::string message;
};

}  // namespace voltwise
