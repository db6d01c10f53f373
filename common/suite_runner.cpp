#include "common/suite_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <system_error>

#include "common/display/output_file.h"
#include "common/handoff.h"
#include "common/notice_page.h"
#include "common/runtime.h"

namespace voltwise {

namespace {
constexpr const char* kMenuProgram = "ZEMOMENU";
}  // namespace

const ProgramEntry* find_program(std::span<const ProgramEntry> programs, std::string_view name) {
  for (const auto& p : programs)
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<std::string> suite_program_folders() {
  std::vector<std::string> folders;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && self.has_parent_path()) folders.push_back(self.parent_path().string());
#ifdef VOLTWISE_INSTALLED_PROGRAM_DIR
  if (folders.empty() || folders.front() != VOLTWISE_INSTALLED_PROGRAM_DIR)
    folders.emplace_back(VOLTWISE_INSTALLED_PROGRAM_DIR);
#endif
  return folders;
}

std::optional<std::string> find_outside_program(std::string_view name,
                                                std::span<const std::string> folders) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return std::nullopt;
  for (const auto& folder : folders) {
    if (folder.empty() || folder.front() != '/') continue;  // only absolute folders are trusted
    const std::string path = folder + "/" + std::string(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
      return path;
  }
  return std::nullopt;
}

SuiteOutcome run_suite(std::span<const ProgramEntry> programs, std::string first, Screen& screen,
                       Backend& backend, Port& port,
                       std::optional<std::vector<std::string>> program_folders,
                       SuiteSession* session) {
  if (!program_folders) program_folders = suite_program_folders();
  // What a killed run left of the hand-off file's writing.
  remove_stale_scratch(kHandoffFile);
  std::string current = std::move(first);
  std::string topic;
  for (;;) {
    // Whatever comes next, the page before has ended.
    port.page_ended();
    SuiteOutcome out;
    out.last_program = current;
    const ProgramEntry* entry = find_program(programs, current);
    try {
      if (entry == nullptr) {
        // One of the family's other programs: started when it is installed beside ours,
        // otherwise a notice, and back to the menu (which finds its entry in the hand-off file).
        if (auto path = find_outside_program(current, *program_folders)) {
          out.kind = SuiteOutcome::Kind::External;
          out.external_path = std::move(*path);
          return out;
        }
        Runtime rt(kMenuProgram, screen, backend, port, session);
        show_missing_program_notice(rt, current, topic);
        current = kMenuProgram;
        topic.clear();
        continue;
      }
      Runtime rt(entry->name, screen, backend, port, session);
      entry->run(rt);
      out.kind = SuiteOutcome::Kind::Ended;  // a program that returns has ended
      return out;
    } catch (const SwitchProgram& s) {
      current = s.name;
      topic = s.topic;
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
    } catch (const PortError& e) {
      // The port (a device that went away, a board that stopped answering) says what is wrong.
      out.kind = SuiteOutcome::Kind::Failed;
      out.message = current + ": " + e.what();
    } catch (const std::exception& e) {
      out.kind = SuiteOutcome::Kind::Failed;
      out.message = current + ": internal error: " + e.what();
    }
    return out;
  }
}

}  // namespace voltwise
