// What a platform gives the run-time: a place to show the framebuffer, key presses and a quit
// request, and the time. Everything else is the run-time's own, so every backend draws the
// same pixels.
#pragma once

#include <span>
#include <string>

#include "common/page_keys.h"
#include "common/picture_scaling.h"
#include "common/screen.h"
#include "port/port.h"

namespace voltwise {

// Poll results are key texts: "" for none, one character, or character 0 and a code.
class Backend : public BusClock {
 public:
  // Takes the next key, if any. `idle` is true when nothing was drawn and no port or timer was
  // touched since the last poll that found nothing: the page is only waiting, so the backend
  // may sleep until a key or the next display frame. May throw QuitRequested or ScriptEnded.
  virtual std::string poll_key(const Screen& screen, bool idle) = 0;
  // The end of one pass of a moving page: show the picture and wait for the next frame.
  virtual void pace(const Screen& screen) = 0;
  // Called often from loops that run flat out; shows the picture when a frame is due.
  virtual void service(const Screen& screen) = 0;

  // The page now showing: its name and the keys it answers (the window title, on-screen keys).
  virtual void show_page(const PageKeys& /*page*/) {}
  // The entries a click or tap may choose, in picture pixels, in the list's order; none when no
  // list is waiting for keys. Pointer keys still waiting from an earlier list are dropped.
  virtual void set_entries(std::span<const PixelRect> /*entries*/) {}
};

}  // namespace voltwise
