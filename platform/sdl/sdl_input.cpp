/*
 * Turns SDL events into keys in one bounded queue, which take_key() empties from the front.
 * Translated events and pointer events both go through push_key(), so they share its limit and
 * keep their order of arrival. Pointer events count only while pointer_ has entries.
 */
#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <cstdlib>

#include "platform/sdl/sdl_window.h"

namespace voltwise {

WindowCommand SdlInput::handle(const SDL_Event& event, const SdlWindow& window) {
  if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL) {
    handle_pointer(event, window);
    return WindowCommand::None;
  }
  const EventEffect effect = translate_event(event);
  for (const Key key : effect.keys) push_key(key);
  return effect.command;
}

std::optional<Key> SdlInput::take_key() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void SdlInput::push_key(Key key) {
  // When the queue is full the newest key is lost; those already waiting stay.
  if (keys_.size() < kKeyBufferSize) keys_.push_back(key);
}

void SdlInput::handle_pointer(const SDL_Event& event, const SdlWindow& window) {
  if (!pointer_.has_entries()) return;
  if (event.type == SDL_MOUSEWHEEL) {
    // One event queues at most three wheel keys: y = -5 gives Key::wheel(1) three times.
    int steps = event.wheel.y;
    // SDL negates y for a flipped wheel, so this restores the sign the loop relies on.
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    // The wheel turned away from the user (y > 0) moves the bar up.
    for (int i = 0; i < std::min(std::abs(steps), 3); ++i) push_key(Key::wheel(steps > 0 ? -1 : 1));
    return;
  }
  if (event.button.button != SDL_BUTTON_LEFT) return;
  // In the output's pixels, where the picture's place is known.
  long long x = 0, y = 0;
  window.to_output(event.button.x, event.button.y, x, y);
  // to_output() leaves both at -1 when the window has no size.
  if (x < 0 || y < 0) return;
  const PixelRect r = window.picture_area();
  const EntryPointer::Press press{static_cast<double>(x), static_cast<double>(y),
                                  ShownArea{static_cast<double>(r.x), static_cast<double>(r.y),
                                            static_cast<double>(r.w), static_cast<double>(r.h)},
                                  static_cast<double>(event.button.timestamp), event.button.clicks};
  if (const auto entry = pointer_.press(press)) push_key(Key::pick(*entry));
}

void SdlInput::set_entries(std::span<const PixelRect> entries) {
  pointer_.set_entries(entries);
  // Other keys typed ahead stay queued, in order.
  std::erase_if(keys_, [](Key key) { return key.is_pointer(); });
}

}  // namespace voltwise
