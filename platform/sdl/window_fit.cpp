/*
 * Compares the size the window should have with the size the X server reports, and moves, resizes
 * and raises it only when they differ. Without X11 it changes nothing and returns false.
 */
#include "platform/sdl/window_fit.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef VOLTWISE_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace voltwise {

bool fit_window(SDL_Window* window) {
#ifdef VOLTWISE_HAVE_X11
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // Fullscreen: the display; otherwise the window's size and place as SDL keeps them.
  SDL_Rect bounds{};
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return false;
  } else {
    SDL_GetWindowPosition(window, &bounds.x, &bounds.y);
    SDL_GetWindowSize(window, &bounds.w, &bounds.h);
  }
  XWindowAttributes real{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &real)) return false;
  if (real.width == bounds.w && real.height == bounds.h) return false;
  XMoveResizeWindow(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y,
                    static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
  XRaiseWindow(info.info.x11.display, info.info.x11.window);
  // Xlib buffers requests; flushing sends them now rather than at some later call.
  XFlush(info.info.x11.display);
  return true;
#else
  (void)window;
  return false;
#endif
}

}  // namespace voltwise
