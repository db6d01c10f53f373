// F12's pictures folder, from user-dirs.dirs read directly, on folders made for the test.
#include "platform/sdl/pictures_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace voltwise {
namespace {

namespace fs = std::filesystem;

class PicturesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("voltwise-pictures-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / ".config");
    env_["HOME"] = (root_ / "home").string();
  }
  void TearDown() override { fs::remove_all(root_); }
  void dirs_file(const fs::path& config, const std::string& text) {
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << text;
  }
  // A name missing from env_ gives null, as getenv does for an unset variable.
  fs::path find() {
    return pictures_folder([this](const char* name) -> const char* {
      const auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    });
  }
  fs::path root_;
  std::map<std::string, std::string> env_;
};

TEST_F(PicturesFolder, FollowsUserDirsThenPicturesThenHome) {
  const fs::path home = root_ / "home";
  EXPECT_EQ(find(), home);  // nothing else there
  fs::create_directory(home / "Pictures");
  EXPECT_EQ(find(), home / "Pictures");
  fs::create_directories(home / "Bilder mit \"Namen\"");
  dirs_file(home / ".config",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_PICTURES_DIR=\"$HOME/Bilder mit \\\"Namen\\\"\"\n");
  EXPECT_EQ(find(), home / "Bilder mit \"Namen\"");
  // An absolute path, under an absolute XDG_CONFIG_HOME.
  fs::create_directories(root_ / "shots");
  dirs_file(root_ / "config", "XDG_PICTURES_DIR=\"" + (root_ / "shots").string() + "\"\n");
  // The file under ~/.config is still there, so the changed result shows that XDG_CONFIG_HOME goes
  // first.
  env_["XDG_CONFIG_HOME"] = (root_ / "config").string();
  EXPECT_EQ(find(), root_ / "shots");
}

TEST_F(PicturesFolder, OddSettingsAreIgnored) {
  const fs::path home = root_ / "home";
  fs::create_directory(home / "Pictures");
  // A relative path, a missing folder, an unclosed quote and no quotes. The last names a folder
  // that exists, so it is the lack of quotes that sends the result back to Pictures.
  for (const char* line :
       {"XDG_PICTURES_DIR=\"relative/shots\"", "XDG_PICTURES_DIR=\"$HOME/missing\"",
        "XDG_PICTURES_DIR=\"$HOME/unclosed", "XDG_PICTURES_DIR=$HOME"}) {
    dirs_file(home / ".config", std::string(line) + "\n");
    EXPECT_EQ(find(), home / "Pictures") << line;
  }
  // A relative XDG_CONFIG_HOME is not used (the XDG rule); ~/.config is read instead.
  fs::create_directories(root_ / "good");
  dirs_file(home / ".config", "XDG_PICTURES_DIR=\"" + (root_ / "good").string() + "\"\n");
  env_["XDG_CONFIG_HOME"] = "config";
  EXPECT_EQ(find(), root_ / "good");
  // No HOME: the current folder.
  env_.clear();
  EXPECT_EQ(find(), fs::current_path());
}

}  // namespace
}  // namespace voltwise
