#include "platform/sdl/key_translation.h"

#include "common/host_keys.h"

namespace voltwise {

namespace {

std::string extended_key(char code) { return std::string(1, '\0') + code; }

// The extended code of a navigation key, or 0.
char navigation_code(SDL_Scancode scancode, bool num_lock) {
  switch (scancode) {
    case SDL_SCANCODE_UP: return 'H';
    case SDL_SCANCODE_DOWN: return 'P';
    case SDL_SCANCODE_LEFT: return 'K';
    case SDL_SCANCODE_RIGHT: return 'M';
    case SDL_SCANCODE_HOME: return 'G';
    case SDL_SCANCODE_END: return 'O';
    case SDL_SCANCODE_PAGEUP: return 'I';
    case SDL_SCANCODE_PAGEDOWN: return 'Q';
    default: break;
  }
  // With Num Lock off the keypad's digits are the cursor keys; with it on they type digits,
  // which arrive as text.
  if (num_lock) return 0;
  switch (scancode) {
    case SDL_SCANCODE_KP_8: return 'H';
    case SDL_SCANCODE_KP_2: return 'P';
    case SDL_SCANCODE_KP_4: return 'K';
    case SDL_SCANCODE_KP_6: return 'M';
    case SDL_SCANCODE_KP_7: return 'G';
    case SDL_SCANCODE_KP_1: return 'O';
    case SDL_SCANCODE_KP_9: return 'I';
    case SDL_SCANCODE_KP_3: return 'Q';
    default: return 0;
  }
}

EventEffect key_down(const SDL_KeyboardEvent& key) {
  EventEffect effect;
  const SDL_Scancode sc = key.keysym.scancode;
  const Uint16 mod = key.keysym.mod;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool enter =
      sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER || sc == SDL_SCANCODE_RETURN2;
  if (sc == SDL_SCANCODE_F11 || (enter && alt)) {
    if (!key.repeat) effect.command = WindowCommand::ToggleFullscreen;
    return effect;
  }
  if (sc == SDL_SCANCODE_F12) {
    if (!key.repeat) effect.command = WindowCommand::SaveShot;
    return effect;
  }
  if (sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_F9) {
    if (!key.repeat) effect.command = WindowCommand::TogglePause;
    return effect;
  }
  if (sc == SDL_SCANCODE_F10) {
    if (!key.repeat) effect.command = WindowCommand::ToggleRecording;
    return effect;
  }
  if (sc == SDL_SCANCODE_F1 || sc == SDL_SCANCODE_F2 || sc == SDL_SCANCODE_F8) {
    // The host's keys (common/host_keys.h): the run-time answers them around the page.
    if (!key.repeat)
      effect.keys.emplace_back(sc == SDL_SCANCODE_F1   ? host_keys::kHelp
                               : sc == SDL_SCANCODE_F2 ? host_keys::kRead
                                                       : host_keys::kSaveData);
    return effect;
  }
  if (enter) {
    effect.keys.push_back("\r");
  } else if (sc == SDL_SCANCODE_ESCAPE) {
    effect.keys.push_back("\x1b");
  } else if (sc == SDL_SCANCODE_BACKSPACE) {
    effect.keys.push_back("\b");
  } else if (sc == SDL_SCANCODE_TAB && !alt) {
    effect.keys.push_back("\t");
  } else if (const char code = navigation_code(sc, (mod & KMOD_NUM) != 0); code != 0) {
    effect.keys.push_back(extended_key(code));
  }
  return effect;
}

// Printable ASCII characters of the typed text, one key each; other characters have no key in
// the suite and are dropped.
EventEffect text_input(const char* text) {
  EventEffect effect;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F) effect.keys.push_back(std::string(1, static_cast<char>(c)));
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
