// The window's key translation (SDL events to key texts), where the picture goes in a window
// and how it is scaled there.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/sdl/geometry.h"
#include "platform/sdl/key_translation.h"

namespace voltwise {

void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << r.w << " x " << r.h << " at (" << r.x << "," << r.y << ")";
}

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
  EXPECT_EQ(translate_event(key_down(SDL_SCANCODE_F10, KMOD_NONE, true)).command, WindowCommand::None);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(translate_event(quit).command, WindowCommand::Quit);
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_CLOSE)).command, WindowCommand::Quit);
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_EXPOSED)).command, WindowCommand::Redraw);
  EXPECT_EQ(translate_event(window_event(SDL_WINDOWEVENT_SIZE_CHANGED)).command,
            WindowCommand::Redraw);
}

TEST(PictureRect, IntegerRowsFourToThreeCentred) {
  struct Case {
    int out_w, out_h;
    PixelRect r;
  };
  const Case cases[] = {
      {933, 700, {0, 0, 933, 700}},         // the window's own size at scale 2
      {1920, 1080, {260, 15, 1400, 1050}},  // full HD: scale 3
      {900, 500, {216, 75, 467, 350}},      // wide and short: scale 1
      {933, 1000, {0, 150, 933, 700}},      // tall: bars above and below
      {932, 700, {232, 175, 467, 350}},     // a pixel too narrow for scale 2
      {400, 300, {0, 0, 400, 300}},         // smaller than the screen: fitted
  };
  for (const Case& c : cases)
    EXPECT_EQ(picture_rect(c.out_w, c.out_h), c.r) << c.out_w << " x " << c.out_h;
  EXPECT_EQ(picture_rect(0, 0), PixelRect{});
  EXPECT_EQ(picture_scale_for(1280 * 9 / 10, 1024 * 9 / 10), 2);
  EXPECT_EQ(picture_scale_for(300, 200), 1);
}

TEST(ScalePicture, EachPixelTakesTheColourUnderItsCentre) {
  std::vector<Colour> pixels(kScreenWidth * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) pixels[y * kScreenWidth + x] = (x * 7 + y * 3) % 16;
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0x100 + i;
  for (const auto& [w, h] :
       {std::pair{933, 700}, std::pair{1400, 1050}, std::pair{467, 350}, std::pair{1000, 760}}) {
    const int pitch = w + 3;  // rows may be longer than the picture
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * h, 0);
    scale_picture(pixels.data(), colours, out.data(), pitch, w, h);
    long wrong = 0;
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u) {
        const int x = static_cast<int>((u + 0.5) * kScreenWidth / w);
        const int y = static_cast<int>((v + 0.5) * kScreenHeight / h);
        if (out[v * pitch + u] != colours[pixels[y * kScreenWidth + x]] && ++wrong < 5)
          ADD_FAILURE() << w << " x " << h << ": output (" << u << "," << v << ")";
      }
    EXPECT_EQ(wrong, 0);
    // Past the picture's width each row is left alone.
    EXPECT_EQ(out[w], 0u);
    if (w < kScreenWidth) continue;
    // Wide enough for every screen pixel: the centre of each one, scaled, shows it.
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const int u = static_cast<int>((x + 0.5) * w / kScreenWidth);
        const int v = static_cast<int>((y + 0.5) * h / kScreenHeight);
        ASSERT_EQ(out[v * pitch + u], colours[pixels[y * kScreenWidth + x]])
            << w << " x " << h << ": screen pixel (" << x << "," << y << ")";
      }
  }
}

}  // namespace
}  // namespace voltwise
