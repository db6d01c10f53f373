// The keys the host answers around every page, the same in every backend; they never reach a
// page: F1 shows the page's help over it, F2 reads the page now, F8 saves what it measured.
// (F9 and Pause, F10, F11 and F12 are the backends' own.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/keys.h"
#include "common/page_keys.h"
#include "common/screen.h"

namespace voltwise {

namespace host_keys {
inline constexpr Key kHelp = Key::F1;
inline constexpr Key kRead = Key::F2;
inline constexpr Key kSaveData = Key::F8;
}  // namespace host_keys

inline bool is_host_key(Key key) {
  return key == host_keys::kHelp || key == host_keys::kRead || key == host_keys::kSaveData;
}

// The keys of a table with the same word and meaning as one (M and Escape both "Menu"), in the
// table's order: labels joined by `between`. For a list to read (the help, the README), keys next
// to each other that do the same are one too ("Bit 0 to Bit 7").
enum class Grouping { ByWord, ByMeaning };
struct KeyGroup {
  std::string labels;
  std::string word;
  std::string_view does;
  std::vector<Key> keys;  // the first one the group's own
};
std::vector<KeyGroup> key_groups(std::span<const KeyButton> keys, std::string_view between = " ",
                                 Grouping grouping = Grouping::ByWord);

// Draws the page's help over the screen: its name, what it shows, each key in words, and how
// to go back. The caller keeps a copy of the screen to put back.
void draw_help(Screen& screen, const PageKeys& page);

// The page read out: its name, each value with its label and unit as the screen shows them
// now, then its keys.
std::string page_reading(const Screen& screen, const PageKeys& page);

// A value's text as spoken: "470R" as a resistor is "470 ohms", " 12" with "volts" "12 volts".
std::string spoken_value(std::string_view shown, const PageValue& value);

}  // namespace voltwise
