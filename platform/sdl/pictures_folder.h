// Where F12 and F10 put their files: the user's pictures folder as the desktop names it in
// user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else ~/Pictures, else the home folder, else
// the current folder. The file is read directly; no program is run to ask. F8's measured data
// goes to the documents folder found the same way (XDG_DOCUMENTS_DIR, else ~/Documents).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace voltwise {

// `getenv` gives an environment variable's value, or null.
std::filesystem::path pictures_folder(const std::function<const char*(const char*)>& getenv =
                                          [](const char* name) { return std::getenv(name); });
// A new file in the pictures folder, named after the time of day it is made ("voltwise-" and the
// date and time); a second file in the same second gets a number, so that none is written over.
std::filesystem::path new_picture_path(const char* extension);
std::filesystem::path documents_folder(const std::function<const char*(const char*)>& getenv =
                                           [](const char* name) { return std::getenv(name); });

}  // namespace voltwise
