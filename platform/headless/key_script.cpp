#include "platform/headless/key_script.h"

#include <cstdlib>
#include <map>

#include "common/page_keys.h"

namespace voltwise {

std::optional<std::vector<ScriptStep>> parse_key_script(std::string_view script, std::string& error) {
  static const std::map<std::string_view, std::string> kNamed = {
      {"ENTER", "\r"}, {"ESC", "\x1b"}, {"TAB", "\t"}, {"BS", "\b"},
      {"UP", std::string("\0H", 2)}, {"DOWN", std::string("\0P", 2)},
      {"LEFT", std::string("\0K", 2)}, {"RIGHT", std::string("\0M", 2)},
      {"HOME", std::string("\0G", 2)}, {"END", std::string("\0O", 2)},
      {"PGUP", std::string("\0I", 2)}, {"PGDN", std::string("\0Q", 2)},
      {"LBRACE", "{"}, {"RBRACE", "}"},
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
                       pointer_key_text({PointerKey::Kind::Pick, static_cast<int>(entry)}), 0, {}});
    } else if (token.substr(0, 5) == "IDLE ") {
      const std::string n(token.substr(5));
      char* end = nullptr;
      const long count = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || count < 0) {
        error = "key script: {" + std::string(token) + "} needs a count of 0 or more";
        return std::nullopt;
      }
      steps.push_back({ScriptStep::Kind::Idle, {}, count, {}});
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

}  // namespace voltwise
