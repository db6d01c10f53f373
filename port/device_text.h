// Words a device sends about itself (a board's firmware name, a sound input's name) shown in a
// message: a USB device may send anything, and raw bytes would reach the user's terminal
// (escape sequences that clear it or set its title, a newline that breaks the one-line message).
#pragma once

#include <string>
#include <string_view>

namespace voltwise {

inline constexpr std::size_t kDeviceTextMax = 64;

// Printable ASCII as it is; a backslash and every other byte escaped (\\, \xNN); cut at
// kDeviceTextMax characters, the cut marked with "...".
std::string device_text(std::string_view raw);

}  // namespace voltwise
