// Key scripts of the headless runner: a printable character stands for that key; braced tokens
// name the others ({ENTER} {ESC} {TAB} {BS} {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP}
// {PGDN} {EXT c} {LBRACE} {RBRACE}), wait ({IDLE n}), take a screenshot ({SHOT path.png}) or write
// the screen's text ({TEXT path}).
// {PAUSE} and {RESUME} hold the page and let it go on, {F9} does either, as the Pause key does:
// while paused the page does not run and its clock stands still ({IDLE n} and shots go on); a key
// ends the pause and reaches the page.
// {PICK n} is a click on entry n of the list on screen, {WHEELUP} and {WHEELDOWN} a turn of the
// mouse wheel; with no list on screen they are dropped, as a window drops them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise {

struct ScriptStep {
  enum class Kind { Key, Idle, Shot, Text, Pause };
  Kind kind = Kind::Key;
  std::string key;   // Key: the key text as poll_key gives it
  long count = 0;    // Idle: polls that find no key; Pause: 1 hold, 0 go on, -1 either
  std::string path;  // Shot, Text
};

// The longest wait a script may ask for: a million polls, about 17 minutes of the virtual clock.
inline constexpr long kMaxIdlePolls = 1'000'000;

// A key script from a file ("-": standard input), for scripts longer than a command line allows;
// at most kMaxKeysFileBytes. Nothing, or the one line naming the file and what is wrong.
inline constexpr std::size_t kMaxKeysFileBytes = std::size_t{16} << 20;
std::optional<std::string> read_keys_file(const std::string& path, std::string& script);

// The steps, or nothing with an error naming the bad token.
std::optional<std::vector<ScriptStep>> parse_key_script(std::string_view script, std::string& error);

}  // namespace voltwise
