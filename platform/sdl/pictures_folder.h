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
std::filesystem::path documents_folder(const std::function<const char*(const char*)>& getenv =
                                           [](const char* name) { return std::getenv(name); });

}  // namespace voltwise
