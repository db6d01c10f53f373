/*
 * Turns key script text into the steps that the headless backend plays one after another. The text
 * can come from a file or standard input, and it is parsed only once it has been read whole. A
 * lesson's keys go through the same parser and are then reduced to plain keys. Failures come back
 * as a Result with a message, and the first one ends the work, so no partial list is handed out.
 */
#include "platform/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/handle.h"

namespace voltwise {

// One pass from left to right: a plain character is a key, and a token in braces is a key or a
// command. "A{IDLE 5}" gives a Key step and an Idle step of 5 polls. An empty script gives no
// steps.
Result<std::vector<ScriptStep>> parse_key_script(std::string_view script) {
  std::vector<ScriptStep> steps;
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    // Line ends only lay out the script; a blank, by contrast, is a key.
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c != '{') {
      // Without the cast, bytes from 128 up would be negative where char is signed and be refused
      // as control characters.
      if (static_cast<unsigned char>(c) < 32 || c == '}')
        return fail("key script: unexpected character at position " + std::to_string(i + 1));
      steps.push_back({ScriptStep::Kind::Key, Key::of(c), 0, {}});
      ++i;
      continue;
    }
    // The first closing brace ends the token, so a path in SHOT or TEXT cannot contain one.
    const auto close = script.find('}', i);
    if (close == std::string_view::npos)
      return fail("key script: \"{\" at position " + std::to_string(i + 1) + " is not closed");
    const std::string_view token = script.substr(i + 1, close - i - 1);
    i = close + 1;
    const std::optional<KeyName> named = key_from_script(token);
    // Must come before the general test for named keys, or F9 and Pause would reach the page as
    // keys. The count tells poll_key what to do: 1 pauses, 0 resumes, -1 flips the state.
    if (named == Key::F9 || named == Key::Pause || token == "RESUME") {
      // F9 does either, as the Pause key does.
      steps.push_back({ScriptStep::Kind::Pause,
                       {},
                       named == Key::Pause ? 1
                       : named == Key::F9  ? -1
                                           : 0,
                       {}});
    } else if (named) {
      steps.push_back({ScriptStep::Kind::Key, *named, 0, {}});
    } else if (token == "LBRACE" || token == "RBRACE") {
      steps.push_back({ScriptStep::Kind::Key, Key::of(token == "LBRACE" ? '{' : '}'), 0, {}});
    } else if (token == "WHEELUP" || token == "WHEELDOWN") {
      steps.push_back({ScriptStep::Kind::Key, Key::wheel(token == "WHEELUP" ? -1 : 1), 0, {}});
    } else if (token.size() == 5 && token.substr(0, 4) == "EXT ") {
      steps.push_back({ScriptStep::Kind::Key, Key::extended(token[4]), 0, {}});
    } else if (token.substr(0, 5) == "PICK ") {
      // strtol needs a terminated string, which a view into the script is not. The test for empty
      // is needed because strtol reads "" as 0 with nothing left over.
      const std::string n(token.substr(5));
      char* end = nullptr;
      const long entry = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || entry < 0 || entry > Key::kMaxEntry)
        return fail("key script: {" + std::string(token) + "} needs an entry from 0 to " +
                    std::to_string(Key::kMaxEntry));
      steps.push_back({ScriptStep::Kind::Key, Key::pick(static_cast<int>(entry)), 0, {}});
    } else if (token.substr(0, 5) == "IDLE ") {
      const std::string n(token.substr(5));
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it, so an old value would refuse a good
      // count.
      errno = 0;
      const long count = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || errno != 0 || count < 0 || count > kMaxIdlePolls)
        return fail("key script: {" + std::string(token) + "} needs a count from 0 to " +
                    std::to_string(kMaxIdlePolls));
      steps.push_back({ScriptStep::Kind::Idle, {}, count, {}});
    } else if (token == "WAIT" || token.substr(0, 5) == "WAIT ") {
      // A bare WAIT is 4 characters long, and substr(5) would throw; the minimum gives an empty
      // number instead, which gets the message below.
      const std::string n(token.substr(std::min<std::size_t>(token.size(), 5)));
      char* end = nullptr;
      errno = 0;
      const double s = std::strtod(n.c_str(), &end);
      // The leading digit shuts out signs, blanks, "inf" and "nan", which strtod would take; half
      // a second is thus "0.5", not ".5".
      if (n.empty() || !std::isdigit(static_cast<unsigned char>(n[0])) || *end != '\0' ||
          errno != 0 || !(s >= 0 && s <= kMaxWaitS))
        return fail("key script: {" + std::string(token) +
                    "} needs a number of seconds from 0 to " +
                    std::to_string(static_cast<int>(kMaxWaitS)));
      // Kept in microseconds, the unit of the backend's clock: 1.5 becomes 1500000.
      steps.push_back({ScriptStep::Kind::Wait, {}, std::lround(s * 1e6), {}});
    } else if (token.substr(0, 5) == "SHOT " && token.size() > 5) {
      steps.push_back({ScriptStep::Kind::Shot, {}, 0, std::string(token.substr(5))});
    } else if (token.substr(0, 5) == "TEXT " && token.size() > 5) {
      steps.push_back({ScriptStep::Kind::Text, {}, 0, std::string(token.substr(5))});
    } else
      return fail("key script: unknown token {" + std::string(token) + "}");
  }
  return steps;
}

Result<std::string> read_keys_file(const std::string& path) {
  const bool from_stdin = path == "-";
  const std::string name = from_stdin ? std::string("standard input") : path;
  // Holds only a file opened here; standard input is not handed to it.
  const UniqueFile opened(from_stdin ? nullptr : std::fopen(path.c_str(), "rb"));
  std::FILE* f = from_stdin ? stdin : opened.get();
  if (f == nullptr) return fail(name + ": cannot open the key script: " + std::strerror(errno));
  std::string script;
  char buf[65536];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    script.append(buf, n);
    // Tested after each block, so endless input stops at most one buffer past the limit.
    if (script.size() > kMaxKeysFileBytes)
      return fail(name + ": the key script is longer than " + std::to_string(kMaxKeysFileBytes) +
                  " bytes");
    // A short read means the end or an error, and ferror tells which. A file of exactly 65536
    // bytes takes a second read, which returns 0.
    if (n < sizeof buf) {
      if (std::ferror(f))
        return fail(name + ": cannot read the key script: " + std::strerror(errno));
      break;
    }
  }
  return script;
}

// Idle, Wait and Pause steps are dropped without an error, so "A{IDLE 5}B" gives just A and B,
// while steps that write files refuse the whole lesson.
Result<std::vector<Key>> lesson_keys(std::string_view script) {
  if (script.size() > kMaxLessonBytes)
    return fail("the lesson's keys are longer than " + std::to_string(kMaxLessonBytes) + " bytes");
  const auto steps = parse_key_script(script);
  if (!steps) return fail("the lesson's keys are not a key script (" + steps.error() + ")");
  std::vector<Key> keys;
  for (const ScriptStep& step : *steps) {
    if (step.kind == ScriptStep::Kind::Shot || step.kind == ScriptStep::Kind::Text)
      return fail(
          "the lesson's keys may not write files ({SHOT} and {TEXT} are the headless runner's)");
    if (step.kind == ScriptStep::Kind::Key) keys.push_back(step.key);
  }
  return keys;
}

}  // namespace voltwise
