// The window's input: SDL's events made into keys for the page's keyboard buffer (through
// key_translation.h) and commands for the window, and clicks and the wheel on a selection list
// made into pointer keys (entry_pointer.h decides what a click chooses).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <span>

#include "common/display/entry_pointer.h"
#include "platform/sdl/key_translation.h"

namespace voltwise {

class SdlWindow;

class SdlInput {
 public:
  // The keyboard buffer holds this many keys; more are dropped, as on the PC.
  static constexpr std::size_t kKeyBufferSize = 64;

  // Queues the keys the event gives; returns what it asks of the window.
  WindowCommand handle(const SDL_Event& event, const SdlWindow& window);

  bool key_waiting() const { return !keys_.empty(); }
  std::optional<Key> take_key();
  // The selection list waiting for keys; pointer keys still queued from the one before go.
  void set_entries(std::span<const PixelRect> entries);

 private:
  void push_key(Key key);
  void handle_pointer(const SDL_Event& event, const SdlWindow& window);

  std::deque<Key> keys_;
  EntryPointer pointer_;
};

}  // namespace voltwise
