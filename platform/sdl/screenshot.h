// F12: the picture as shown, in its 4:3 shape at 1280 x 960 (columns exactly doubled), saved as
// a PNG in the pictures folder, so that every viewer shows it unsquashed.
#pragma once

#include <string>

#include "common/screen.h"

namespace voltwise {

// Saves the screen; the note for the title (where it went, or why it could not).
std::string save_screenshot(const Screen& screen);

}  // namespace voltwise
