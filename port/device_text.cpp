#include "port/device_text.h"

namespace voltwise {

std::string device_text(std::string_view raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::string_view kCut = "...";
  std::string out;
  std::size_t fits = 0;  // the length of `out` up to which the cut mark still fits after it
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\')
      out += "\\\\";
    else if (c >= 0x20 && c < 0x7F)
      out += ch;
    else
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    if (out.size() <= kDeviceTextMax - kCut.size()) fits = out.size();
    // An escape is never split by the cut.
    if (out.size() > kDeviceTextMax) return out.substr(0, fits) + std::string(kCut);
  }
  return out;
}

}  // namespace voltwise
