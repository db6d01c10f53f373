// The keys of the suite, one vocabulary for the pages, the host, every backend and the key
// script: a named key (Enter, the arrows, the function keys), a typed character, a click or tap
// on an entry of a list, or a turn of the mouse wheel. One table (key_table()) names each named
// key in every vocabulary that reaches the suite: the key script's token, the keyboard's USB
// usage (which is SDL's scancode), the browser's KeyboardEvent.key, and the PC's own code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace voltwise {

enum class KeyName : std::uint8_t {
  // Keys that type a control character on the PC.
  Enter,
  Escape,
  Backspace,
  Tab,
  // Keys the PC gives as an extended code.
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  F1,  // the host's: help
  F2,  // the host's: read the page
  F8,  // the host's: save the measured data
  // The backends' own: they never reach the run-time as keys, except F10 and F12 in the browser.
  F9,     // pause, as Pause
  F10,    // record
  F11,    // the window: full screen
  F12,    // the picture
  Pause,  // hold the page, or let it go on
};

class Key {
 public:
  using enum KeyName;  // Key::Up, Key::Enter, ...

  // No key.
  constexpr Key() = default;
  // Not explicit: a named key reads as its name, key == Key::Up.
  constexpr Key(KeyName name) : kind_(Kind::Named), value_(static_cast<std::uint8_t>(name)) {}
  // The key that types `c` (a printable character).
  static constexpr Key of(char c) { return {Kind::Char, static_cast<unsigned char>(c)}; }
  // A click or tap on entry `entry` (0 to kMaxEntry) of the list on screen.
  static constexpr int kMaxEntry = 127;
  static constexpr Key pick(int entry) { return {Kind::Pick, entry}; }
  // A turn of the mouse wheel by one entry: -1 up, +1 down.
  static constexpr Key wheel(int steps) { return {Kind::Wheel, steps < 0 ? -1 : 1}; }
  // The key the PC gives as character 0 and `code` (a key script's {EXT c}): the named key with
  // that code, or one with no name that only a page answering every extended key answers.
  static Key extended(char code);

  // There is a key.
  explicit constexpr operator bool() const { return kind_ != Kind::None; }
  constexpr bool operator==(const Key&) const = default;

  std::optional<KeyName> name() const {
    if (kind_ != Kind::Named) return std::nullopt;
    return static_cast<KeyName>(value_);
  }
  // The character the key types; 0 for a key that types none.
  constexpr char character() const { return kind_ == Kind::Char ? static_cast<char>(value_) : 0; }
  // Exactly the key that types `c` ("+" is not "=").
  constexpr bool is_char(char c) const { return *this == of(c); }
  // The letter `capital` in either case: M and m act alike.
  bool is_letter(char capital) const { return upper() == of(capital); }
  // A key the PC gives as an extended code: the arrows, Home, End, the page keys, the function
  // keys, and the codes with no name.
  bool is_extended() const;
  // The key as a page sees it that upper-cases what it reads: a letter as its capital, and an
  // extended key whose code is a lower-case letter as the key of its capital.
  Key upper() const;
  // A click or tap: its entry.
  std::optional<int> picked() const {
    if (kind_ != Kind::Pick) return std::nullopt;
    return value_;
  }
  // A turn of the wheel: -1 up, +1 down; 0 for any other key.
  constexpr int wheel_steps() const { return kind_ == Kind::Wheel ? value_ : 0; }
  constexpr bool is_pointer() const { return kind_ == Kind::Pick || kind_ == Kind::Wheel; }

  // The key as one number, for the browser's side (generated into web_constants.js; 0 is no
  // key), and back: a number that is no key gives no key.
  int code() const;
  static Key from_code(int code);

 private:
  enum class Kind : std::uint8_t { None, Named, Char, Extended, Pick, Wheel };
  constexpr Key(Kind kind, int value) : kind_(kind), value_(static_cast<std::int16_t>(value)) {}
  Kind kind_ = Kind::None;
  std::int16_t value_ = 0;
};

// M (either case) and Escape: the keys that leave every page.
inline bool is_leave_key(Key key) { return key.is_letter('M') || key == Key::Escape; }

// A named key in each vocabulary; "" or 0 where a vocabulary has no such key.
struct NamedKey {
  KeyName name;
  std::string_view script;   // the key script's token: "UP" is {UP}
  std::string_view label;    // printed small beside a button's word: "\u2191", "Esc"
  std::string_view spoken;   // read aloud: "up arrow"
  char pc_label;             // the label in the PC character set, 0 when it is the label itself
  int usb_usage;             // the keyboard's USB usage, which is SDL's scancode
  int keypad_usage;          // the keypad key that gives it with Num Lock off
  std::string_view browser;  // KeyboardEvent.key, where the browser hands the key to the suite
  char pc_code;              // the PC's code: the character typed, or the code after character 0
};
std::span<const NamedKey> key_table();
const NamedKey& named_key(KeyName name);
// The named key with the key script's token `token`.
std::optional<KeyName> key_from_script(std::string_view token);

// How a key is printed beside a button's word, and read aloud: "\u2191", "up arrow"; "+", "plus";
// " " is "Space".
std::string key_label(Key key);
std::string spoken_key_label(Key key);

// The key written as a key script writes it: "a", "{UP}", "{PICK 3}", "{EXT Z}"; "" for none.
std::string key_script_text(Key key);

}  // namespace voltwise
