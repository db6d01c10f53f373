// What a page tells the host about itself, as one small table beside its key handling: its name
// (for the window title), two or three plain sentences on what it shows, the keys it answers with
// a word for each and what each does, and the values it shows with their labels and units. The
// browser's key bar, the help page (F1), the page read aloud (F2) and the README's key tables
// all follow these tables. Clicks and taps on a selection list become pointer keys (Key::pick,
// Key::wheel), which only the list itself reads.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/keys.h"

namespace voltwise {

// Whether an on-screen key repeats while it is held (where the page steps a value).
enum class Repeat { No, WhileHeld };

struct KeyButton {
  Key key;
  std::string_view word;       // the button's word and accessible name: "Menu", "Hold", "Up"
  std::string_view does = {};  // what it does, for the help page and the README: "holds the trace"
  Repeat repeat = Repeat::No;

  // The key as printed small beside its word: "M", "Esc", "\u2191".
  std::string label() const { return key_label(key); }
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
inline constexpr KeyButton kUp{Key::Up, "Up", "", Repeat::WhileHeld};
inline constexpr KeyButton kDown{Key::Down, "Down", "", Repeat::WhileHeld};
inline constexpr KeyButton kLeft{Key::Left, "Left", "", Repeat::WhileHeld};
inline constexpr KeyButton kRight{Key::Right, "Right", "", Repeat::WhileHeld};
inline constexpr KeyButton kEnter{Key::Enter, "Open", "opens the highlighted entry"};
inline constexpr KeyButton kPlus{Key::of('+'), "Up", "", Repeat::WhileHeld};
inline constexpr KeyButton kMinus{Key::of('-'), "Down", "", Repeat::WhileHeld};
inline constexpr KeyButton kTimes{Key::of('*'), "Up more", "", Repeat::WhileHeld};
inline constexpr KeyButton kDivide{Key::of('/'), "Down more", "", Repeat::WhileHeld};
// M and Escape leave every page the same way (is_leave_key), so they share one word (and one
// on-screen button).
inline constexpr KeyButton kMenu{Key::of('M'), "Menu", "goes back to the main menu"};
inline constexpr KeyButton kEscape{Key::Escape, "Menu", "goes back to the main menu"};
inline constexpr KeyButton kSubmenu{Key::of('M'), "Menu", "goes back to the power-supply menu"};
inline constexpr KeyButton kSubmenuEscape{Key::Escape, "Menu",
                                          "goes back to the power-supply menu"};
// The same key with another word and meaning.
constexpr KeyButton with(KeyButton k, std::string_view word, std::string_view does) {
  k.word = word;
  k.does = does;
  return k;
}
}  // namespace keys

}  // namespace voltwise
