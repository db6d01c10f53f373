// A program that cannot start says why in one line on standard error; started from the desktop,
// with no terminal to show it, the same words also come up in a message box.
#pragma once

#include <string>

namespace voltwise {

void report_start_failure(const std::string& line);

}  // namespace voltwise
