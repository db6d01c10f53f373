// The window and how it is opened: which video driver SDL may try, whether the picture goes
// through a renderer or straight into the window's pixels (a graphics card, OpenGL emulated on
// the processor, what the user asked for), its first size, icon and class; then fullscreen, the
// display's refresh rate and the title. The only owner of SDL's video: it starts it and quits it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/sdl/display_connection.h"
#include "platform/sdl/presenter.h"

namespace voltwise {

class SdlWindow {
 public:
  // Opens the window with the presenter that suits the machine; the error line says why not (no
  // display, say).
  static Result<std::unique_ptr<SdlWindow>> open(const std::string& title);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  Presenter& presenter() { return *presenter_; }
  const Presenter& presenter() const { return *presenter_; }
  // Where the picture stands in the output (the presenter's pixels).
  PixelRect picture_area() const;
  // Window coordinates (mouse events) in the output's pixels.
  void to_output(int x, int y, long long& out_x, long long& out_y) const;
  // Minimised or hidden: nothing to show.
  bool hidden() const;

  // The display's refresh rate, 60 where it says none (or an unlikely one).
  int refresh_hz() const;
  void toggle_fullscreen();
  // Gives a window gone fullscreen (or back) the size it should have where no window manager
  // did, once the moment it was given has passed; true when it had to (draw it again).
  bool check_fit(std::chrono::steady_clock::time_point now);
  std::optional<std::chrono::steady_clock::time_point> fit_check_at() const {
    return fit_check_at_;
  }

  void set_title(const std::string& title);

  // The display's connection, for waiting on it.
  const DisplayConnection& connection() const { return connection_; }

 private:
  SdlWindow(SDL_Window* window, std::unique_ptr<Presenter> presenter);

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  DisplayConnection connection_;
  // When to see whether a window gone fullscreen really fills the screen.
  std::optional<std::chrono::steady_clock::time_point> fit_check_at_;
  std::string title_;  // as last set
};

}  // namespace voltwise
