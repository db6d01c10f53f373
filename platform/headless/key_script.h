// Key scripts of the headless runner: a printable character stands for that key; braced tokens
// name the others ({ENTER} {ESC} {TAB} {BS} {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP}
// {PGDN} {EXT c} {LBRACE} {RBRACE}; the host's {F1} help, {F2} read the page, {F8} save its
// measured data), wait ({IDLE n} polls, {WAIT s} seconds), take a screenshot ({SHOT path.png})
// or write the screen's text ({TEXT path}).
// {PAUSE} and {RESUME} hold the page and let it go on, {F9} does either, as the Pause key does:
// while paused the page does not run and its clock stands still ({IDLE n}, {WAIT s} and shots go
// on); a key ends the pause and reaches the page.
// {PICK n} is a click on entry n of the list on screen, {WHEELUP} and {WHEELDOWN} a turn of the
// mouse wheel; with no list on screen they are dropped, as a window drops them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keys.h"
#include "common/result.h"

namespace voltwise {

struct ScriptStep {
  enum class Kind { Key, Idle, Wait, Shot, Text, Pause };
  Kind kind = Kind::Key;
  Key key;  // Key
  // Idle: polls that find no key; Wait: microseconds of the run's clock; Pause: 1 hold, 0 go on,
  // -1 either
  long count = 0;
  std::string path;  // Shot, Text
};

// The longest wait a script may ask for: a million polls, about 17 minutes of the virtual clock.
inline constexpr long kMaxIdlePolls = 1'000'000;
// The longest {WAIT s}: an hour of the run's clock.
inline constexpr double kMaxWaitS = 3600;

// A key script from a file ("-": standard input), for scripts longer than a command line allows;
// at most kMaxKeysFileBytes. The error line names the file and what is wrong.
inline constexpr std::size_t kMaxKeysFileBytes = std::size_t{16} << 20;
Result<std::string> read_keys_file(const std::string& path);

// A lesson link's keys (the window's --keys, the browser's &keys=): the keys of a key script, at
// most kMaxLessonBytes of it; waits are dropped, and a step that writes a file is refused, so a
// link someone sends cannot write to the student's disk. The error is one sentence.
inline constexpr std::size_t kMaxLessonBytes = 4096;
Result<std::vector<Key>> lesson_keys(std::string_view script);

// The steps; the error names the bad token.
Result<std::vector<ScriptStep>> parse_key_script(std::string_view script);

}  // namespace voltwise
