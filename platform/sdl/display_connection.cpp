/*
 * Finds the X11 socket behind an SDL window and sleeps on it; fd_ stays -1 when there is none.
 */
#include "platform/sdl/display_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <cmath>
#include <ctime>

#ifdef VOLTWISE_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace voltwise {

DisplayConnection::DisplayConnection(SDL_Window* window) {
#ifdef VOLTWISE_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr)
    fd_ = ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
}

bool DisplayConnection::wait(double timeout_s) const {
  pollfd connection{fd_, POLLIN, 0};
  // Infinity does not fit a timespec; a null timeout waits without end.
  if (std::isinf(timeout_s)) return ::ppoll(&connection, 1, nullptr, nullptr) > 0;
  const double whole = std::floor(timeout_s);
  // 1.5 becomes 1 s and 500000000 ns.
  const timespec timeout{static_cast<std::time_t>(whole),
                         static_cast<long>((timeout_s - whole) * 1e9)};
  return ::ppoll(&connection, 1, &timeout, nullptr) > 0;
}

}  // namespace voltwise
