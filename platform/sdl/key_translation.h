// What one SDL event means to the suite: keys, or a command for the window itself. Symbols come
// from text input, so + - * / and the digits work on any keyboard layout and from the keypad; key
// codes give only the keys that have no text (Enter, Escape, the arrows and the rest), so no key is
// delivered twice.
#pragma once

#include <SDL.h>

#include <vector>

#include "common/keys.h"

namespace voltwise {

enum class WindowCommand {
  None,
  Redraw,            // the window was exposed or resized: show the picture again
  ToggleFullscreen,  // F11, Alt+Enter
  SaveShot,          // F12
  ToggleRecording,   // F10: start or stop an animated GIF recording
  TogglePause,       // Pause, F9: hold the page, or let it go on
  Quit,              // the window was closed
};

struct EventEffect {
  std::vector<Key> keys;
  WindowCommand command = WindowCommand::None;
};

EventEffect translate_event(const SDL_Event& event);

}  // namespace voltwise
