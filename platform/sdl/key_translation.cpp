#include "platform/sdl/key_translation.h"

#include <optional>

#include "common/host_keys.h"

namespace voltwise {

namespace {

// The named key of a scancode (the key table's USB usages are SDL's scancodes); the keypad's
// cursor keys count only with Num Lock off, when they are not digits (which arrive as text).
std::optional<KeyName> key_of(SDL_Scancode scancode, bool num_lock) {
  if (scancode == SDL_SCANCODE_KP_ENTER || scancode == SDL_SCANCODE_RETURN2) return Key::Enter;
  for (const NamedKey& k : key_table()) {
    if (k.usb_usage == scancode) return k.name;
    if (!num_lock && k.keypad_usage != 0 && k.keypad_usage == scancode) return k.name;
  }
  return std::nullopt;
}

// What a window command key does, when it is one.
WindowCommand command_of(KeyName name, bool alt) {
  switch (name) {
    case Key::Enter: return alt ? WindowCommand::ToggleFullscreen : WindowCommand::None;
    case Key::F11: return WindowCommand::ToggleFullscreen;
    case Key::F12: return WindowCommand::SaveShot;
    case Key::Pause:
    case Key::F9: return WindowCommand::TogglePause;
    case Key::F10: return WindowCommand::ToggleRecording;
    default: return WindowCommand::None;
  }
}

EventEffect key_down(const SDL_KeyboardEvent& key) {
  EventEffect effect;
  const Uint16 mod = key.keysym.mod;
  const bool alt = (mod & KMOD_ALT) != 0;
  const auto name = key_of(key.keysym.scancode, (mod & KMOD_NUM) != 0);
  if (!name) return effect;
  if (const WindowCommand command = command_of(*name, alt); command != WindowCommand::None) {
    if (!key.repeat) effect.command = command;
    return effect;
  }
  // The host's keys (common/host_keys.h) are answered around the page, once a press.
  if (is_host_key(*name) && key.repeat) return effect;
  if (*name == Key::Tab && alt) return effect;
  effect.keys.emplace_back(*name);
  return effect;
}

// Printable ASCII characters of the typed text, one key each; other characters have no key in
// the suite and are dropped.
EventEffect text_input(const char* text) {
  EventEffect effect;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F) effect.keys.push_back(Key::of(static_cast<char>(c)));
  }
  return effect;
}

}  // namespace

EventEffect translate_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: return {{}, WindowCommand::Quit};
    case SDL_KEYDOWN: return key_down(event.key);
    case SDL_TEXTINPUT: return text_input(event.text.text);
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return {{}, WindowCommand::Quit};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: return {{}, WindowCommand::Redraw};
        default: return {};
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: return {{}, WindowCommand::Redraw};
    default: return {};
  }
}

}  // namespace voltwise
