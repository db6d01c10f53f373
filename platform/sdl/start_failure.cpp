#include "platform/sdl/start_failure.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/posix_handles.h"

namespace voltwise {

namespace {

// No terminal: standard error is not one, and the process has no controlling terminal either
// (as when the desktop starts it).
bool terminal_attached() {
  if (::isatty(STDERR_FILENO)) return true;
  return static_cast<bool>(UniqueFd(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)));
}

}  // namespace

void report_start_failure(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (terminal_attached() || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))) return;
  // The box waits for its button in a process of its own, so the program still ends at once
  // with its status, whoever started it.
  const pid_t child = ::fork();
  if (child != 0) return;
  // Nothing of the caller's stays open in it: a caller reading the program's output to its end
  // is not kept waiting for the box.
  ::setsid();
  if (const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Voltwise", line.c_str(), nullptr);
  ::_exit(0);
}

}  // namespace voltwise
