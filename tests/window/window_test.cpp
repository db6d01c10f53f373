// The window's key translation (SDL events to key texts), where the picture goes in a window
// and how it is scaled there.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/sdl/key_translation.h"

namespace voltwise {

namespace {

SDL_Event key_down(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* typed) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
  return e;
}

SDL_Event window_event(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

using Keys = std::vector<std::string>;
const std::string kExt = std::string(1, '\0');

TEST(KeyTranslation, KeysWithoutTextComeFromKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    Uint16 mod;
    std::string key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, KMOD_NONE, "\r"},
      {SDL_SCANCODE_KP_ENTER, KMOD_NUM, "\r"},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, "\x1b"},
      {SDL_SCANCODE_UP, KMOD_NONE, kExt + "H"},
      {SDL_SCANCODE_DOWN, KMOD_NUM, kExt + "P"},
      {SDL_SCANCODE_LEFT, KMOD_NONE, kExt + "K"},
      {SDL_SCANCODE_RIGHT, KMOD_NONE, kExt + "M"},
      {SDL_SCANCODE_HOME, KMOD_NONE, kExt + "G"},
      {SDL_SCANCODE_END, KMOD_NONE, kExt + "O"},
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, kExt + "I"},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, kExt + "Q"},
      // The keypad's cursor keys with Num Lock off.
      {SDL_SCANCODE_KP_8, KMOD_NONE, kExt + "H"},
      {SDL_SCANCODE_KP_2, KMOD_NONE, kExt + "P"},
      {SDL_SCANCODE_KP_4, KMOD_NONE, kExt + "K"},
      {SDL_SCANCODE_KP_6, KMOD_NONE, kExt + "M"},
      {SDL_SCANCODE_KP_7, KMOD_NONE, kExt + "G"},
      {SDL_SCANCODE_KP_1, KMOD_NONE, kExt + "O"},
      {SDL_SCANCODE_KP_9, KMOD_NONE, kExt + "I"},
      {SDL_SCANCODE_KP_3, KMOD_NONE, kExt + "Q"},
  };
  for (const Case& c : cases) {
    const EventEffect effect = translate_event(key_down(c.scancode, c.mod));
    EXPECT_EQ(effect.keys, Keys{c.key}) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(effect.command, WindowCommand::None);
  }
}

TEST(KeyTranslation, KeysWithTextGiveNothingOnKeyDown) {
  // Their text event delivers them, once.
  for (SDL_Scancode sc :
       {SDL_SCANCODE_A, SDL_SCANCODE_M, SDL_SCANCODE_1, SDL_SCANCODE_EQUALS, SDL_SCANCODE_MINUS,
        SDL_SCANCODE_SLASH, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_MULTIPLY,
        SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_5, SDL_SCANCODE_SPACE}) {
    EXPECT_TRUE(translate_event(key_down(sc)).keys.empty()) << SDL_GetScancodeName(sc);
    EXPECT_TRUE(translate_event(key_down(sc, KMOD_SHIFT)).keys.empty()) << SDL_GetScancodeName(sc);
  }
  // The keypad's digits with Num Lock on are text too.
  for (SDL_Scancode sc :
       {SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_3})
    EXPECT_TRUE(translate_event(key_down(sc, KMOD_NUM)).keys.empty()) << SDL_GetScancodeName(sc);
}

TEST(KeyTranslation, TextGivesOneKeyACharacter) {
  EXPECT_EQ(translate_event(text("+")).keys, Keys{"+"});
  EXPECT_EQ(translate_event(text("m")).keys, Keys{"m"});
  EXPECT_EQ(translate_event(text("*/")).keys, (Keys{"*", "/"}));
  // Characters outside ASCII have no key in the suite.
  EXPECT_EQ(translate_event(text("\xC3\xA9"
                                 "a"))
                .keys,
            Keys{"a"});
}

TEST(KeyTranslation, WindowCommands) {
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F11)).command, WindowCommand::ToggleFullscreen);
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_RETURN, KMOD_LALT)).command,
            WindowCommand::ToggleFullscreen);
  EXPECT_TRUE(translate_event(key_down(SDL_SCANCODE_RETURN, KMOD_LALT)).keys.empty());
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_KP_ENTER, KMOD_RALT)).command,
            WindowCommand::ToggleFullscreen);
  // A held F11 toggles once.
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F11, KMOD_NONE, true)).command,
            WindowCommand::None);
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F12)).command, WindowCommand::SaveShot);
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F10)).command, WindowCommand::ToggleRecording);
  EXPECT_TRUE(translate_event(key_down(SDL_SCANCODE_F10)).keys.empty());
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F10, KMOD_NONE, true)).command,
            WindowCommand::None);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(translate_event(quit).command, WindowCommand::Quit);
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_CLOSE)).command, WindowCommand::Quit);
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_EXPOSED)).command, WindowCommand::Redraw);
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_SIZE_CHANGED)).command,
            WindowCommand::Redraw);
}

}  // namespace
}  // namespace voltwise
