// What a page tells the backend about itself: its name (for the window title) and the keys it
// answers, as one small table beside its key handling. The touch key bar of the browser shows
// these keys, and the README's key tables follow them. Clicks and taps on a selection list become
// pointer keys, which only the list itself reads.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace voltwise {

// Whether an on-screen key repeats while it is held (where the page steps a value).
enum class Repeat { No, WhileHeld };

struct KeyButton {
  std::string_view key;    // the key text as poll_key gives it
  std::string_view label;  // what the button shows
  std::string_view name;   // what a screen reader says
  Repeat repeat = Repeat::No;
};

struct PageKeys {
  std::string_view title;  // "Zener diode"
  std::span<const KeyButton> keys;
};

// The keys most pages share.
namespace keys {
inline constexpr KeyButton kUp{std::string_view("\0H", 2), "\u2191", "Up", Repeat::WhileHeld};
inline constexpr KeyButton kDown{std::string_view("\0P", 2), "\u2193", "Down", Repeat::WhileHeld};
inline constexpr KeyButton kLeft{std::string_view("\0K", 2), "\u2190", "Left", Repeat::WhileHeld};
inline constexpr KeyButton kRight{std::string_view("\0M", 2), "\u2192", "Right",
                                  Repeat::WhileHeld};
inline constexpr KeyButton kEnter{"\r", "Enter", "Enter"};
inline constexpr KeyButton kEscape{"\x1b", "Esc", "Escape"};
inline constexpr KeyButton kPlus{"+", "+", "+", Repeat::WhileHeld};
inline constexpr KeyButton kMinus{"-", "-", "-", Repeat::WhileHeld};
inline constexpr KeyButton kTimes{"*", "*", "*", Repeat::WhileHeld};
inline constexpr KeyButton kDivide{"/", "/", "/", Repeat::WhileHeld};
inline constexpr KeyButton kMenu{"M", "M", "M"};
}  // namespace keys

// A pointer key: a click or tap on entry `entry` of the list on screen, or a turn of the wheel
// by one entry. Key texts of three characters, character 0 and 1 first, which no keyboard gives.
struct PointerKey {
  enum class Kind { Pick, WheelUp, WheelDown };
  Kind kind = Kind::Pick;
  int entry = 0;
};
std::string pointer_key_text(PointerKey key);
std::optional<PointerKey> pointer_key(std::string_view text);
inline bool is_pointer_key(std::string_view text) {
  return text.size() == 3 && text[0] == '\0' && text[1] == '\1';
}

}  // namespace voltwise
