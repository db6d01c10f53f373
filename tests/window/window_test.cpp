// The window's key translation (SDL events to keys), where the picture goes in a window
// and how it is scaled there.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/sdl/key_translation.h"
#include "support/suite_fixture.h"

namespace voltwise {

namespace {

// Builds the event by hand, so no window or keyboard is needed. Only the fields set here differ
// from zero; the text a real press would also bring comes as a separate event, built by text().
SDL_Event key_down(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  // The key code is derived from the scancode, so the two agree whichever of them the translation
  // looks at.
  e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  // The modifiers exist only in the event. SDL's own modifier state is not touched, so a case with
  // Alt or Num Lock works only if the translation reads them from here.
  e.key.keysym.mod = mod;
  return e;
}

// SDL's text field is a fixed array. The copy stops one byte short of its size, and the zeroed
// event supplies the terminator, so a longer string is cut but still ends.
SDL_Event text(const char* typed) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
  return e;
}

// Only the kind of window event is filled in; window number and data stay zero, so the expected
// commands must not depend on them.
SDL_Event window_event(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

using Keys = std::vector<Key>;

TEST(KeyTranslation, KeysWithoutTextComeFromKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    Uint16 mod;
    Key key;
  };
  // Num Lock is a modifier bit that is set during ordinary typing, so Enter on the keypad and the
  // Down arrow are tried with it on: it may change the meaning of the keypad's digits, but not of
  // these.
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, KMOD_NONE, Key::Enter},
      {SDL_SCANCODE_KP_ENTER, KMOD_NUM, Key::Enter},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, Key::Escape},
      {SDL_SCANCODE_UP, KMOD_NONE, Key::Up},
      {SDL_SCANCODE_DOWN, KMOD_NUM, Key::Down},
      {SDL_SCANCODE_LEFT, KMOD_NONE, Key::Left},
      {SDL_SCANCODE_RIGHT, KMOD_NONE, Key::Right},
      {SDL_SCANCODE_HOME, KMOD_NONE, Key::Home},
      {SDL_SCANCODE_END, KMOD_NONE, Key::End},
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, Key::PageUp},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Key::PageDown},
      // The keypad's cursor keys with Num Lock off.
      {SDL_SCANCODE_KP_8, KMOD_NONE, Key::Up},
      {SDL_SCANCODE_KP_2, KMOD_NONE, Key::Down},
      {SDL_SCANCODE_KP_4, KMOD_NONE, Key::Left},
      {SDL_SCANCODE_KP_6, KMOD_NONE, Key::Right},
      {SDL_SCANCODE_KP_7, KMOD_NONE, Key::Home},
      {SDL_SCANCODE_KP_1, KMOD_NONE, Key::End},
      {SDL_SCANCODE_KP_9, KMOD_NONE, Key::PageUp},
      {SDL_SCANCODE_KP_3, KMOD_NONE, Key::PageDown},
  };
  for (const Case& c : cases) {
    const EventEffect effect = translate_event(key_down(c.scancode, c.mod));
    EXPECT_EQ(effect.keys, Keys{c.key}) << SDL_GetScancodeName(c.scancode);
    // A key meant for the program must not set off a window command as well.
    EXPECT_EQ(effect.command, WindowCommand::None);
  }
}

// Every named key of the key table, by SDL's own scancode: what a press gives the suite.
TEST(KeyTranslation, EveryNamedKeyByItsScancode) {
  struct Case {
    SDL_Scancode scancode;
    KeyName name;
    WindowCommand command;  // None: the key itself reaches the run-time
  };
  constexpr auto kKey = WindowCommand::None;
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, Key::Enter, kKey},
      {SDL_SCANCODE_ESCAPE, Key::Escape, kKey},
      {SDL_SCANCODE_BACKSPACE, Key::Backspace, kKey},
      {SDL_SCANCODE_TAB, Key::Tab, kKey},
      {SDL_SCANCODE_UP, Key::Up, kKey},
      {SDL_SCANCODE_DOWN, Key::Down, kKey},
      {SDL_SCANCODE_LEFT, Key::Left, kKey},
      {SDL_SCANCODE_RIGHT, Key::Right, kKey},
      {SDL_SCANCODE_HOME, Key::Home, kKey},
      {SDL_SCANCODE_END, Key::End, kKey},
      {SDL_SCANCODE_PAGEUP, Key::PageUp, kKey},
      {SDL_SCANCODE_PAGEDOWN, Key::PageDown, kKey},
      {SDL_SCANCODE_F1, Key::F1, kKey},
      {SDL_SCANCODE_F2, Key::F2, kKey},
      {SDL_SCANCODE_F8, Key::F8, kKey},
      {SDL_SCANCODE_F9, Key::F9, WindowCommand::TogglePause},
      {SDL_SCANCODE_F10, Key::F10, WindowCommand::ToggleRecording},
      {SDL_SCANCODE_F11, Key::F11, WindowCommand::ToggleFullscreen},
      {SDL_SCANCODE_F12, Key::F12, WindowCommand::SaveShot},
      {SDL_SCANCODE_PAUSE, Key::Pause, WindowCommand::TogglePause},
  };
  // Only the counts are compared, so each row has to name a different key. ASSERT ends the test at
  // once when a key was added to the table without a row.
  ASSERT_EQ(std::size(cases), key_table().size()) << "a named key without a case here";
  for (const Case& c : cases) {
    // SDL numbers its scancodes by the USB HID keyboard usages, so the table's number can be
    // compared directly: Enter is 40 in both.
    EXPECT_EQ(named_key(c.name).usb_usage, c.scancode) << SDL_GetScancodeName(c.scancode);
    const EventEffect effect = translate_event(key_down(c.scancode));
    EXPECT_EQ(effect.command, c.command) << SDL_GetScancodeName(c.scancode);
    // A press gives either a key or a command, not both: Up gives its key and no command, F9 gives
    // TogglePause and an empty list.
    EXPECT_EQ(effect.keys, c.command == kKey ? Keys{c.name} : Keys{})
        << SDL_GetScancodeName(c.scancode);
  }
  // The host's keys and the commands once a press; the page's keys repeat while held.
  EXPECT_TRUE(translate_event(key_down(SDL_SCANCODE_F1, KMOD_NONE, true)).keys.empty());
  // Each repeat event gives the key once more, which keeps a held arrow moving.
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_UP, KMOD_NONE, true)).keys, Keys{Key::Up});
  // Alt+Tab is the desktop's.
  EXPECT_TRUE(translate_event(key_down(SDL_SCANCODE_TAB, KMOD_LALT)).keys.empty());
  // Keys the suite has no use for give nothing.
  for (SDL_Scancode sc : {SDL_SCANCODE_F3, SDL_SCANCODE_F7, SDL_SCANCODE_INSERT,
                          SDL_SCANCODE_DELETE, SDL_SCANCODE_LSHIFT})
    EXPECT_EQ(translate_event(key_down(sc)).keys, Keys{}) << SDL_GetScancodeName(sc);
}

TEST(KeyTranslation, KeysWithTextGiveNothingOnKeyDown) {
  // Their text event delivers them, once.
  for (SDL_Scancode sc :
       {SDL_SCANCODE_A, SDL_SCANCODE_M, SDL_SCANCODE_1, SDL_SCANCODE_EQUALS, SDL_SCANCODE_MINUS,
        SDL_SCANCODE_SLASH, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_MULTIPLY,
        SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_5, SDL_SCANCODE_SPACE}) {
    EXPECT_TRUE(translate_event(key_down(sc)).keys.empty()) << SDL_GetScancodeName(sc);
    // Shift changes the character, not the rule: the text event already carries the shifted one.
    EXPECT_TRUE(translate_event(key_down(sc, KMOD_SHIFT)).keys.empty()) << SDL_GetScancodeName(sc);
  }
  // The keypad's digits with Num Lock on are text too.
  for (SDL_Scancode sc :
       {SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_3})
    EXPECT_TRUE(translate_event(key_down(sc, KMOD_NUM)).keys.empty()) << SDL_GetScancodeName(sc);
}

// One text event may hold several characters, and their order is kept. In the last case the two
// bytes of a UTF-8 character are dropped and the "a" after them survives. That literal is in two
// pieces because \xA9a would be read as a single hex escape.
TEST(KeyTranslation, TextGivesOneKeyACharacter) {
  EXPECT_EQ(translate_event(text("+")).keys, Keys{Key::of('+')});
  EXPECT_EQ(translate_event(text("m")).keys, Keys{Key::of('m')});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(translate_event(text("*/")).keys, (Keys{Key::of('*'), Key::of('/')}));
  // Characters outside ASCII have no key in the suite.
  EXPECT_EQ(translate_event(text("\xC3\xA9"
                                 "a"))
                .keys,
            Keys{Key::of('a')});
}

TEST(KeyTranslation, WindowCommands) {
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F11)).command, WindowCommand::ToggleFullscreen);
  // Either Alt key with either Enter key switches to full screen, so left Alt is tried with the
  // main Enter and right Alt with the keypad's.
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_RETURN, KMOD_LALT)).command,
            WindowCommand::ToggleFullscreen);
  // Enter must not reach the program too, or switching to full screen would also act on the page.
  EXPECT_TRUE(translate_event(key_down(SDL_SCANCODE_RETURN, KMOD_LALT)).keys.empty());
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_KP_ENTER, KMOD_RALT)).command,
            WindowCommand::ToggleFullscreen);
  // A held F11 toggles once.
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F11, KMOD_NONE, true)).command,
            WindowCommand::None);
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F12)).command, WindowCommand::SaveShot);
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F10)).command, WindowCommand::ToggleRecording);
  EXPECT_TRUE(translate_event(key_down(SDL_SCANCODE_F10)).keys.empty());
  // Recording is a toggle: if repeats counted, holding F10 would start and stop it over and over.
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F10, KMOD_NONE, true)).command,
            WindowCommand::None);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(translate_event(quit).command, WindowCommand::Quit);
  // Closing the window and SDL's general quit event end in the same command.
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_CLOSE)).command, WindowCommand::Quit);
  // An uncovered window and one with a new size both need the picture drawn again, even if the
  // picture itself has not changed.
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_EXPOSED)).command, WindowCommand::Redraw);
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_SIZE_CHANGED)).command,
            WindowCommand::Redraw);
}

}  // namespace
}  // namespace voltwise
