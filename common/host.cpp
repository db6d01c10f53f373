/*
 * Runs a named program and turns the way it leaves, by return or by exception, into an outcome for
 * the caller. Only SwitchProgram goes round the loop again, with its name as the next to look up.
 * A name not in the table ends the loop too, either as an external executable or as a failure.
 */
#include "common/host.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "common/runtime.h"

namespace voltwise {

// The result points into the caller's span, and the first entry of that name wins.
const ProgramEntry* find_program(std::span<const ProgramEntry> programs, std::string_view name) {
  for (const auto& p : programs)
    if (p.name == name) return &p;
  return nullptr;
}

SuiteOutcome run_suite(std::span<const ProgramEntry> programs, std::string first, Screen& screen,
                       Backend& backend, Port& port) {
  std::string current = std::move(first);
  for (;;) {
    SuiteOutcome out;
    // Set before the lookup, so a name that cannot be found is reported as well.
    out.last_program = current;
    const ProgramEntry* entry = find_program(programs, current);
    if (entry == nullptr) {
      // Not one of ours: an executable of that name beside the suite's files takes over.
      std::error_code ec;
      const auto path = std::filesystem::current_path(ec) / current;
      const auto st = std::filesystem::status(path, ec);
      if (!ec && std::filesystem::is_regular_file(st) &&
          (st.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none) {
        out.kind = SuiteOutcome::Kind::External;
        out.external_path = path.string();
        return out;
      }
      out.kind = SuiteOutcome::Kind::Failed;
      out.message = current + ": no such program in this suite, and no executable of that name in " +
                    std::filesystem::current_path(ec).string();
      return out;
    }
    try {
      // Built inside the try, so the Runtime is already destroyed when a handler below runs.
      Runtime rt(entry->name, screen, backend, port);
      entry->run(rt);
      out.kind = SuiteOutcome::Kind::Ended;  // a program that returns has ended
      return out;
    } catch (const SwitchProgram& s) {
      current = s.name;
      continue;
    } catch (const EndProgram&) {
      out.kind = SuiteOutcome::Kind::Ended;
    } catch (const QuitRequested&) {
      out.kind = SuiteOutcome::Kind::Quit;
    } catch (const ScriptEnded&) {
      out.kind = SuiteOutcome::Kind::ScriptEnded;
    } catch (const ProgramFailure& f) {
      out.kind = SuiteOutcome::Kind::Failed;
      out.message = current + ": " + f.message;
    } catch (const std::exception& e) {
      // Handlers are tried in order, so this takes only what the named ones above did not.
      out.kind = SuiteOutcome::Kind::Failed;
      out.message = current + ": internal error: " + e.what();
    }
    return out;
  }
}

}  // namespace voltwise
