#include "platform/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/host_keys.h"
#include "common/page_keys.h"

namespace voltwise {

std::optional<std::vector<ScriptStep>> parse_key_script(std::string_view script,
                                                        std::string& error) {
  static const std::map<std::string_view, std::string> kNamed = {
      {"ENTER", "\r"},
      {"ESC", "\x1b"},
      {"TAB", "\t"},
      {"BS", "\b"},
      {"UP", std::string("\0H", 2)},
      {"DOWN", std::string("\0P", 2)},
      {"LEFT", std::string("\0K", 2)},
      {"RIGHT", std::string("\0M", 2)},
      {"HOME", std::string("\0G", 2)},
      {"END", std::string("\0O", 2)},
      {"PGUP", std::string("\0I", 2)},
      {"PGDN", std::string("\0Q", 2)},
      {"LBRACE", "{"},
      {"RBRACE", "}"},
      // The host's keys: help, read the page, save its measured data.
      {"F1", std::string(host_keys::kHelp)},
      {"F2", std::string(host_keys::kRead)},
      {"F8", std::string(host_keys::kSaveData)},
      {"WHEELUP", pointer_key_text({PointerKey::Kind::WheelUp, 0})},
      {"WHEELDOWN", pointer_key_text({PointerKey::Kind::WheelDown, 0})},
  };
  std::vector<ScriptStep> steps;
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c != '{') {
      if (static_cast<unsigned char>(c) < 32 || c == '}') {
        error = "key script: unexpected character at position " + std::to_string(i + 1);
        return std::nullopt;
      }
      steps.push_back({ScriptStep::Kind::Key, std::string(1, c), 0, {}});
      ++i;
      continue;
    }
    const auto close = script.find('}', i);
    if (close == std::string_view::npos) {
      error = "key script: \"{\" at position " + std::to_string(i + 1) + " is not closed";
      return std::nullopt;
    }
    const std::string_view token = script.substr(i + 1, close - i - 1);
    i = close + 1;
    if (auto it = kNamed.find(token); it != kNamed.end()) {
      steps.push_back({ScriptStep::Kind::Key, it->second, 0, {}});
    } else if (token.size() == 5 && token.substr(0, 4) == "EXT ") {
      steps.push_back({ScriptStep::Kind::Key, std::string(1, '\0') + token[4], 0, {}});
    } else if (token.substr(0, 5) == "PICK ") {
      const std::string n(token.substr(5));
      char* end = nullptr;
      const long entry = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || entry < 0 || entry > 127) {
        error = "key script: {" + std::string(token) + "} needs an entry from 0 to 127";
        return std::nullopt;
      }
      steps.push_back({ScriptStep::Kind::Key,
                       pointer_key_text({PointerKey::Kind::Pick, static_cast<int>(entry)}),
                       0,
                       {}});
    } else if (token.substr(0, 5) == "IDLE ") {
      const std::string n(token.substr(5));
      char* end = nullptr;
      errno = 0;
      const long count = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || errno != 0 || count < 0 || count > kMaxIdlePolls) {
        error = "key script: {" + std::string(token) + "} needs a count from 0 to " +
                std::to_string(kMaxIdlePolls);
        return std::nullopt;
      }
      steps.push_back({ScriptStep::Kind::Idle, {}, count, {}});
    } else if (token == "PAUSE" || token == "RESUME" || token == "F9") {
      steps.push_back({ScriptStep::Kind::Pause,
                       {},
                       token == "PAUSE" ? 1
                       : token == "F9"  ? -1
                                        : 0,
                       {}});
    } else if (token == "WAIT" || token.substr(0, 5) == "WAIT ") {
      const std::string n(token.substr(std::min<std::size_t>(token.size(), 5)));
      char* end = nullptr;
      errno = 0;
      const double s = std::strtod(n.c_str(), &end);
      if (n.empty() || !std::isdigit(static_cast<unsigned char>(n[0])) || *end != '\0' ||
          errno != 0 || !(s >= 0 && s <= kMaxWaitS)) {
        error = "key script: {" + std::string(token) + "} needs a number of seconds from 0 to " +
                std::to_string(static_cast<int>(kMaxWaitS));
        return std::nullopt;
      }
      steps.push_back({ScriptStep::Kind::Wait, {}, std::lround(s * 1e6), {}});
    } else if (token.substr(0, 5) == "SHOT " && token.size() > 5) {
      steps.push_back({ScriptStep::Kind::Shot, {}, 0, std::string(token.substr(5))});
    } else if (token.substr(0, 5) == "TEXT " && token.size() > 5) {
      steps.push_back({ScriptStep::Kind::Text, {}, 0, std::string(token.substr(5))});
    } else {
      error = "key script: unknown token {" + std::string(token) + "}";
      return std::nullopt;
    }
  }
  return steps;
}

std::optional<std::string> read_keys_file(const std::string& path, std::string& script) {
  const bool from_stdin = path == "-";
  const std::string name = from_stdin ? std::string("standard input") : path;
  std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) return name + ": cannot open the key script: " + std::strerror(errno);
  script.clear();
  char buf[65536];
  std::optional<std::string> error;
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    script.append(buf, n);
    if (script.size() > kMaxKeysFileBytes) {
      error =
          name + ": the key script is longer than " + std::to_string(kMaxKeysFileBytes) + " bytes";
      break;
    }
    if (n < sizeof buf) {
      if (std::ferror(f)) error = name + ": cannot read the key script: " + std::strerror(errno);
      break;
    }
  }
  if (!from_stdin) std::fclose(f);
  return error;
}

std::optional<std::vector<std::string>> lesson_keys(std::string_view script, std::string& error) {
  if (script.size() > kMaxLessonBytes) {
    error = "the lesson's keys are longer than " + std::to_string(kMaxLessonBytes) + " bytes";
    return std::nullopt;
  }
  std::string why;
  const auto steps = parse_key_script(script, why);
  if (!steps) {
    error = "the lesson's keys are not a key script (" + why + ")";
    return std::nullopt;
  }
  std::vector<std::string> keys;
  for (const ScriptStep& step : *steps) {
    if (step.kind == ScriptStep::Kind::Shot || step.kind == ScriptStep::Kind::Text) {
      error = "the lesson's keys may not write files ({SHOT} and {TEXT} are the headless runner's)";
      return std::nullopt;
    }
    if (step.kind == ScriptStep::Kind::Key) keys.push_back(step.key);
  }
  return keys;
}

}  // namespace voltwise
