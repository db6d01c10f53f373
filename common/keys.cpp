/*
 * Turns a key into the forms the suite needs: a number and back, a printed label, a spoken one and
 * a key script's text. Named keys get theirs from one constant table indexed by the KeyName value;
 * for characters, picks and wheel turns the answer is worked out from the kind and value in the
 * Key. extended() looks a code up in the table first, so a code that has a name becomes the named
 * key. The order of KeyName matters twice: it fixes the table's rows, and everything from Up on
 * counts as extended.
 */
#include "common/keys.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace voltwise {

namespace {

// Pause has to stay the last enumerator: a name added after it would fall outside the table and
// the range from_code() accepts.
constexpr std::size_t kNamedCount = static_cast<std::size_t>(KeyName::Pause) + 1;

// clang-format off
constexpr std::array<NamedKey, kNamedCount> kTable = {{
  // name              script   label     spoken         pc      usb  keypad browser      pc code
  {KeyName::Enter,     "ENTER", "Enter",  "Enter",       0,      40,  0,  "Enter",      13},
  {KeyName::Escape,    "ESC",   "Esc",    "Escape",      0,      41,  0,  "Escape",     27},
  {KeyName::Backspace, "BS",    "Bksp",   "Backspace",   0,      42,  0,  "",           8},
  {KeyName::Tab,       "TAB",   "Tab",    "Tab",         0,      43,  0,  "",           9},
  {KeyName::Up,        "UP",    "\u2191", "up arrow",    '\x18', 82,  96, "ArrowUp",    'H'},
  {KeyName::Down,      "DOWN",  "\u2193", "down arrow",  '\x19', 81,  90, "ArrowDown",  'P'},
  {KeyName::Left,      "LEFT",  "\u2190", "left arrow",  '\x1b', 80,  92, "ArrowLeft",  'K'},
  {KeyName::Right,     "RIGHT", "\u2192", "right arrow", '\x1a', 79,  94, "ArrowRight", 'M'},
  {KeyName::Home,      "HOME",  "Home",   "Home",        0,      74,  95, "Home",       'G'},
  {KeyName::End,       "END",   "End",    "End",         0,      77,  89, "End",        'O'},
  {KeyName::PageUp,    "PGUP",  "PgUp",   "Page Up",     0,      75,  97, "PageUp",     'I'},
  {KeyName::PageDown,  "PGDN",  "PgDn",   "Page Down",   0,      78,  91, "PageDown",   'Q'},
  {KeyName::F1,        "F1",    "F1",     "F1",          0,      58,  0,  "F1",         ';'},
  {KeyName::F2,        "F2",    "F2",     "F2",          0,      59,  0,  "F2",         '<'},
  {KeyName::F8,        "F8",    "F8",     "F8",          0,      65,  0,  "F8",         'B'},
  {KeyName::F9,        "F9",    "F9",     "F9",          0,      66,  0,  "F9",         0},
  {KeyName::F10,       "",      "F10",    "F10",         0,      67,  0,  "F10",        0},
  {KeyName::F11,       "",      "F11",    "F11",         0,      68,  0,  "",           0},
  {KeyName::F12,       "",      "F12",    "F12",         0,      69,  0,  "F12",        0},
  {KeyName::Pause,     "PAUSE", "Pause",  "Pause",       0,      72,  0,  "Pause",      0},
}};
// clang-format on

constexpr bool table_in_order() {
  // named_key() indexes without a search, so a row out of place would give one key another's
  // labels and codes.
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<std::size_t>(kTable[i].name) != i) return false;
  return true;
}
static_assert(table_in_order(), "the key table is in the order of KeyName");

// The numbers of code(): characters are their own, the rest start at these.
constexpr int kNamedBase = 256, kExtendedBase = 512, kPickBase = 768, kWheelUpCode = 1024,
              kWheelDownCode = 1025;

}  // namespace

std::span<const NamedKey> key_table() { return kTable; }

const NamedKey& named_key(KeyName name) { return kTable[static_cast<std::size_t>(name)]; }

std::optional<KeyName> key_from_script(std::string_view token) {
  // The match is exact, case included; rows without a token are skipped, so an empty `token` finds
  // no key.
  for (const NamedKey& k : kTable)
    if (!k.script.empty() && k.script == token) return k.name;
  return std::nullopt;
}

Key Key::extended(char code) {
  // Rows before Up hold typed characters, not codes after character 0, so 13 does not give Enter
  // here. Rows with pc_code 0 are passed over too, or code 0 would come back as F9.
  for (const NamedKey& k : kTable)
    if (k.name >= KeyName::Up && k.pc_code != 0 && k.pc_code == code) return k.name;
  return {Kind::Extended, static_cast<unsigned char>(code)};
}

bool Key::is_extended() const {
  // F9 to F12 and Pause count as well, though their rows have no pc_code.
  return kind_ == Kind::Extended || (kind_ == Kind::Named && *name() >= KeyName::Up);
}

Key Key::upper() const {
  const int c = value_;
  const bool lower_case = c >= 'a' && c <= 'z';
  if (kind_ == Kind::Char && lower_case) return of(static_cast<char>(c - 'a' + 'A'));
  // Looked up again because the capital may have a name: code 'h' becomes 'H', which is Up.
  if (kind_ == Kind::Extended && lower_case) return extended(static_cast<char>(c - 'a' + 'A'));
  return *this;
}

int Key::code() const {
  // The kinds have separate ranges, so their numbers do not collide: 'a' is 97, Up (enumerator 4)
  // is 260 and pick(3) is 771.
  switch (kind_) {
    case Kind::None: return 0;
    case Kind::Char: return value_;
    case Kind::Named: return kNamedBase + value_;
    case Kind::Extended: return kExtendedBase + value_;
    case Kind::Pick: return kPickBase + value_;
    case Kind::Wheel: return value_ < 0 ? kWheelUpCode : kWheelDownCode;
  }
  return 0;
}

Key Key::from_code(int code) {
  // Numbers 1 to 31 match no range and give no key; Enter and Tab travel as named keys.
  if (code >= ' ' && code < kNamedBase) return of(static_cast<char>(code));
  if (code >= kNamedBase && code < kNamedBase + static_cast<int>(kNamedCount))
    return static_cast<KeyName>(code - kNamedBase);
  // 584 (512 + 'H') gives Up, whose own code() is 260.
  if (code >= kExtendedBase && code < kExtendedBase + 256)
    return extended(static_cast<char>(code - kExtendedBase));
  if (code >= kPickBase && code <= kPickBase + kMaxEntry) return pick(code - kPickBase);
  if (code == kWheelUpCode) return wheel(-1);
  if (code == kWheelDownCode) return wheel(1);
  return {};
}

std::string key_label(Key key) {
  if (const auto name = key.name()) return std::string(named_key(*name).label);
  const char c = key.character();
  if (c == ' ') return "Space";
  // Picks, wheel turns and unnamed extended keys type no character and so have no label.
  return c == 0 ? std::string() : std::string(1, c);
}

std::string spoken_key_label(Key key) {
  if (const auto name = key.name()) return std::string(named_key(*name).spoken);
  switch (key.character()) {
    case '+': return "plus";
    case '-': return "minus";
    case '*': return "star";
    case '/': return "slash";
    default: return key_label(key);
  }
}

std::string key_script_text(Key key) {
  // Names go first, so the is_extended() test below meets only codes with no name.
  if (const auto name = key.name()) {
    const std::string_view token = named_key(*name).script;
    return token.empty() ? std::string() : "{" + std::string(token) + "}";
  }
  if (const auto entry = key.picked()) return "{PICK " + std::to_string(*entry) + "}";
  if (key.wheel_steps() != 0) return key.wheel_steps() < 0 ? "{WHEELUP}" : "{WHEELDOWN}";
  if (key.is_extended()) {
    return "{EXT " + std::string(1, static_cast<char>(key.code() - kExtendedBase)) + "}";
  }
  switch (const char c = key.character()) {
    case 0: return {};
    // Braces enclose the script's tokens, so a typed brace is written as a token itself.
    case '{': return "{LBRACE}";
    case '}': return "{RBRACE}";
    default: return std::string(1, c);
  }
}

}  // namespace voltwise
