#include "diode/module.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/numbers.h"
#include "common/runtime.h"

namespace voltwise::diode {

void return_to_menu(Runtime& rt, const Module& m) {
  write_handoff(rt, {m.handoff[0], m.handoff[1], number_text(static_cast<float>(m.port_number)),
                     m.handoff[3]});
  rt.switch_program("ZEMOMENU");
}

std::string decimal_text(float value) {
  const float magnitude = std::fabs(value);
  std::string t = number_text(magnitude);
  t = t.substr(std::min(t.find_first_not_of(' '), t.size()));
  if (std::floor(magnitude) == magnitude) t += ".0";
  if (!t.empty() && t[0] == '.') t = "0" + t;
  return t;
}

bool is_extended_key(const std::string& key, char code) {
  return key.size() == 2 && key[0] == '\0' &&
         std::toupper(static_cast<unsigned char>(key[1])) == code;
}

bool is_leave_key(const std::string& key) { return is_letter_key(key, 'M') || key == "\x1b"; }

bool is_letter_key(const std::string& key, char letter) {
  return key.size() == 1 && std::toupper(static_cast<unsigned char>(key[0])) == letter;
}

}  // namespace voltwise::diode
