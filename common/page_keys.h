// What a page tells the host about itself, as one small table beside its key handling: its name
// (for the window title), two or three plain sentences on what it shows, the keys it answers with
// a word for each and what each does, and the values it shows with their labels and units. The
// browser's key bar, the help page (F1), the page read aloud (F2) and the README's key tables
// all follow these tables. Clicks and taps on a selection list become pointer keys, which only
// the list itself reads.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace voltwise {

// Whether an on-screen key repeats while it is held (where the page steps a value).
enum class Repeat { No, WhileHeld };

struct KeyButton {
  std::string_view key;        // the key text as poll_key gives it
  std::string_view label;      // the key as printed small beside its word: "M", "Esc", "\u2191"
  std::string_view word;       // the button's word and accessible name: "Menu", "Hold", "Up"
  std::string_view does = {};  // what it does, for the help page and the README: "holds the trace"
  Repeat repeat = Repeat::No;
};

// How a value's text on the screen is spoken.
enum class ValueForm {
  Number,    // the number as shown: "12"
  Resistor,  // a resistor name: "4K7" is 4.7 kilohms, "470R" 470 ohms
  Text,      // the text as shown: "DIRECT"
};

// A value the page shows, read off the screen where the page prints it: the text in row `row`
// from column `column`, `width` columns, blanks trimmed.
struct PageValue {
  std::string_view label = {};  // "R1"
  int row = 1;
  int column = 1;
  int width = 1;
  std::string_view unit = {};  // spoken after the value: "volts", "milliamps"; "" for none
  ValueForm form = ValueForm::Number;
};

struct PageKeys {
  std::string_view title;  // "Zener diode"
  std::span<const KeyButton> keys;
  std::string_view about = {};  // what the page shows, two or three plain sentences
  std::span<const PageValue> values = {};
};

// The page's name in a file name or an address: its title in lower case, each run of other
// characters one "-", none at either end ("Parallel port data display/set" is
// "parallel-port-data-display-set").
std::string page_name(std::string_view title);

// The keys most pages share.
namespace keys {
inline constexpr KeyButton kUp{std::string_view("\0H", 2), "\u2191", "Up", "", Repeat::WhileHeld};
inline constexpr KeyButton kDown{std::string_view("\0P", 2), "\u2193", "Down", "",
                                 Repeat::WhileHeld};
inline constexpr KeyButton kLeft{std::string_view("\0K", 2), "\u2190", "Left", "",
                                 Repeat::WhileHeld};
inline constexpr KeyButton kRight{std::string_view("\0M", 2), "\u2192", "Right", "",
                                  Repeat::WhileHeld};
inline constexpr KeyButton kEnter{"\r", "Enter", "Open", "opens the highlighted entry"};
inline constexpr KeyButton kPlus{"+", "+", "Up", "", Repeat::WhileHeld};
inline constexpr KeyButton kMinus{"-", "-", "Down", "", Repeat::WhileHeld};
inline constexpr KeyButton kTimes{"*", "*", "Up more", "", Repeat::WhileHeld};
inline constexpr KeyButton kDivide{"/", "/", "Down more", "", Repeat::WhileHeld};
// M and Escape leave every page the same way, so they share one word (and one on-screen button).
inline constexpr KeyButton kMenu{"M", "M", "Menu", "goes back to the main menu"};
inline constexpr KeyButton kEscape{"\x1b", "Esc", "Menu", "goes back to the main menu"};
inline constexpr KeyButton kSubmenu{"M", "M", "Menu", "goes back to the power-supply menu"};
inline constexpr KeyButton kSubmenuEscape{"\x1b", "Esc", "Menu",
                                          "goes back to the power-supply menu"};
// The same key with another word and meaning.
constexpr KeyButton with(KeyButton k, std::string_view word, std::string_view does) {
  k.word = word;
  k.does = does;
  return k;
}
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
