// Runs programs one after another in the same screen, following switch_program, each with a
// fresh Runtime and therefore fresh state.
#pragma once

#include <span>
#include <string>

#include "common/backend.h"
#include "common/program.h"
#include "common/screen.h"
#include "port/port.h"

namespace voltwise {

struct SuiteOutcome {
  enum class Kind {
    Ended,        // end_program
    Quit,         // the window was closed
    ScriptEnded,  // the headless key script ran out
    Failed,       // one clear line in message; exit status 1
    External,     // switch to an executable outside the suite: external_path
  };
  Kind kind = Kind::Ended;
  std::string message;
  std::string external_path;
  std::string last_program;
  int exit_status() const { return kind == Kind::Failed ? 1 : 0; }
};

const ProgramEntry* find_program(std::span<const ProgramEntry> programs, std::string_view name);

SuiteOutcome run_suite(std::span<const ProgramEntry> programs, std::string first, Screen& screen,
                       Backend& backend, Port& port);

}  // namespace voltwise
