// Runs programs one after another in the same screen, following switch_program, each with a
// fresh Runtime and therefore fresh state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/backend.h"
#include "common/program.h"
#include "common/screen.h"
#include "common/session.h"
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

// The folders where the family's other programs may stand beside the suite's own: the running
// executable's folder and the installed program folder. Never the working folder or PATH: a
// folder the student happens to work in (a memory stick, say) must not decide what runs.
std::vector<std::string> suite_program_folders();

// The executable `name` in the first of `folders` that holds one the real user may run
// (access X_OK, a regular file after links); nothing for a name that is not a plain file name.
std::optional<std::string> find_outside_program(std::string_view name,
                                                std::span<const std::string> folders);

// A name that is none of `programs` is started as the outside executable of that name when one
// stands in `program_folders` (suite_program_folders() when not given); otherwise a notice page
// says the topic's program is not installed and any key goes back to ZEMOMENU. `session` lasts
// across the programs of the run (a page opened by name, files the run keeps to itself).
SuiteOutcome run_suite(std::span<const ProgramEntry> programs, std::string first, Screen& screen,
                       Backend& backend, Port& port,
                       std::optional<std::vector<std::string>> program_folders = std::nullopt,
                       SuiteSession* session = nullptr);

}  // namespace voltwise
