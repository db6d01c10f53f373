/*
 * Finds the folder for saved files and builds unused, time-stamped names in it. The pictures and
 * documents lookups share one search that differs only in the key and the usual folder name. Each
 * candidate must be an existing folder before it is returned, except the current folder, which is
 * the last resort. The environment comes in through a function, so a caller can supply its own
 * values.
 */
#include "platform/sdl/pictures_folder.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace voltwise {

namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& p) {
  // The error_code overload makes a failed lookup count as "not a folder" instead of throwing.
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// XDG_PICTURES_DIR="$HOME/Bilder" or ="/abs/path" (for `key` XDG_PICTURES_DIR): the path, or
// nothing for anything else (a relative path, a missing quote).
std::optional<fs::path> folder_entry(const fs::path& file, const std::string& home,
                                     std::string_view key) {
  std::ifstream in(file);
  std::string line;
  std::optional<fs::path> found;
  const std::string prefix = std::string(key) + "=\"";
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    // Matching at the first non-blank character leaves out commented lines, since their # comes
    // before the key.
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value;
    bool closed = false;
    for (std::size_t i = start + prefix.size(); i < line.size(); ++i) {
      // A backslash keeps the next character as it is, so an escaped quote does not close the
      // value.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    if (value.rfind("$HOME/", 0) == 0 || value == "$HOME") {
      if (home.empty()) continue;
      // Skips the slash as well, because joining a path that starts with / would discard home:
      // "$HOME/Bilder" leaves "Bilder", and plain "$HOME" leaves an empty tail.
      found = fs::path(home) / value.substr(value.size() > 5 ? 6 : 5);
    } else if (!value.empty() && value.front() == '/') {
      found = fs::path(value);
    }
  }
  // Later valid entries have overwritten earlier ones, so the last one in the file wins.
  return found;
}

fs::path user_folder(const std::function<const char*(const char*)>& getenv, std::string_view key,
                     const char* usual_name) {
  const char* home_env = getenv("HOME");
  // A missing or relative HOME becomes empty, which switches off every step below that builds on
  // it.
  const std::string home = home_env && home_env[0] == '/' ? home_env : "";
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
  const char* config_env = getenv("XDG_CONFIG_HOME");
  fs::path config;
  if (config_env && config_env[0] == '/')
    config = config_env;
  else if (!home.empty())
    config = fs::path(home) / ".config";
  if (!config.empty()) {
    if (const auto entry = folder_entry(config / "user-dirs.dirs", home, key);
        entry && is_folder(*entry))
      return *entry;
  }
  if (!home.empty() && is_folder(fs::path(home) / usual_name)) return fs::path(home) / usual_name;
  if (is_folder(home)) return home;
  std::error_code ec;
  return fs::current_path(ec);
}

}  // namespace

fs::path pictures_folder(const std::function<const char*(const char*)>& getenv) {
  return user_folder(getenv, "XDG_PICTURES_DIR", "Pictures");
}

fs::path documents_folder(const std::function<const char*(const char*)>& getenv) {
  return user_folder(getenv, "XDG_DOCUMENTS_DIR", "Documents");
}

std::filesystem::path new_picture_path(const char* extension) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char name[64];
  std::strftime(name, sizeof name, "voltwise-%Y%m%d-%H%M%S", &local);
  const fs::path folder = pictures_folder();
  fs::path path = folder / (std::string(name) + extension);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as a taken name; the
  // first duplicate gets "-2" before the extension.
  for (int n = 2; fs::exists(fs::symlink_status(path, ec)); ++n)
    path = folder / (std::string(name) + "-" + std::to_string(n) + extension);
  return path;
}

}  // namespace voltwise
