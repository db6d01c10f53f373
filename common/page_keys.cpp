#include "common/page_keys.h"

#include <cctype>

namespace voltwise {

namespace {
constexpr unsigned char kWheelUpCode = 0xFE, kWheelDownCode = 0xFF;
}

std::string page_name(std::string_view title) {
  std::string name;
  bool gap = false;
  for (const char c : title) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 && u < 0x80) {
      if (gap && !name.empty()) name += '-';
      gap = false;
      name += static_cast<char>(std::tolower(u));
    } else {
      gap = true;
    }
  }
  return name;
}

std::string pointer_key_text(PointerKey key) {
  std::string text("\0\1", 2);
  switch (key.kind) {
    case PointerKey::Kind::Pick: text += static_cast<char>(key.entry & 0x7F); break;
    case PointerKey::Kind::WheelUp: text += static_cast<char>(kWheelUpCode); break;
    case PointerKey::Kind::WheelDown: text += static_cast<char>(kWheelDownCode); break;
  }
  return text;
}

std::optional<PointerKey> pointer_key(std::string_view text) {
  if (!is_pointer_key(text)) return std::nullopt;
  const auto code = static_cast<unsigned char>(text[2]);
  if (code == kWheelUpCode) return PointerKey{PointerKey::Kind::WheelUp, 0};
  if (code == kWheelDownCode) return PointerKey{PointerKey::Kind::WheelDown, 0};
  if (code < 0x80) return PointerKey{PointerKey::Kind::Pick, code};
  return std::nullopt;
}

}  // namespace voltwise
