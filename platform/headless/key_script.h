// Key scripts of the headless runner: a printable character stands for that key; braced tokens
// name the others ({ENTER} {ESC} {TAB} {BS} {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP}
// {PGDN} {EXT c} {LBRACE} {RBRACE}), wait ({IDLE n}), take a screenshot ({SHOT path.png}) or write
// the screen's text ({TEXT path}).
// {PICK n} is a click on entry n of the list on screen, {WHEELUP} and {WHEELDOWN} a turn of the
// mouse wheel; with no list on screen they are dropped, as a window drops them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise {

struct ScriptStep {
  enum class Kind { Key, Idle, Shot, Text };
  Kind kind = Kind::Key;
  std::string key;   // Key: the key text as poll_key gives it
  long count = 0;    // Idle: polls that find no key
  std::string path;  // Shot, Text
};

// The steps, or nothing with an error naming the bad token.
std::optional<std::vector<ScriptStep>> parse_key_script(std::string_view script, std::string& error);

}  // namespace voltwise
