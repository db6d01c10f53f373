// Where F12 and F10 put their files: the user's pictures folder as the desktop names it in
// user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else ~/Pictures, else the home folder, else
// the current folder. The file is read directly; no program is run to ask.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace voltwise {

// `getenv` gives an environment variable's value, or null.
std::filesystem::path pictures_folder(const std::function<const char*(const char*)>& getenv =
                                          [](const char* name) { return std::getenv(name); });

}  // namespace voltwise
