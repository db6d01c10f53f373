/*
 * Turns a title into a lower-case name, adding a dash only when a later letter or digit shows the
 * gap is inside.
 */
#include "common/page_keys.h"

#include <cctype>

namespace voltwise {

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

}  // namespace voltwise
