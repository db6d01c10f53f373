// Waiting on the display's connection itself. SDL's own wait with a timeout reads the X
// connection five or six times before it sleeps (each a system call that finds nothing), and a
// moving page waits 60 times a second: the window instead has SDL take what came, once, and then
// sleeps on the connection until the display sends something or the time is up.
#pragma once

struct SDL_Window;

namespace voltwise {

class DisplayConnection {
 public:
  // The window's X connection; none on other displays (Wayland, the console), where SDL waits.
  explicit DisplayConnection(SDL_Window* window);

  bool usable() const { return fd_ >= 0; }
  // Sleeps until the display has sent something, timeout_s has passed (infinity: no end) or a
  // signal came; true when something came. Call it only after SDL has taken every event it had
  // read (SDL_PollEvent until none): what SDL has read already no longer shows on the connection.
  bool wait(double timeout_s) const;

 private:
  int fd_ = -1;
};

}  // namespace voltwise
