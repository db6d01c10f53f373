/*
 * Writes the screen as a PNG of fixed size under a fresh name and returns either the saved path or
 * the writer's error as the note.
 */
#include "platform/sdl/screenshot.h"

#include "common/display/png_shot.h"
#include "platform/sdl/pictures_folder.h"

namespace voltwise {

namespace {
constexpr int kShotWidth = 1280, kShotHeight = 960;
}  // namespace

std::string save_screenshot(const Screen& screen) {
  const std::filesystem::path path = new_picture_path(".png");
  if (auto written = write_png_scaled(screen, kShotWidth, kShotHeight, path.string()); !written)
    return written.error();
  return "saved " + path.string();
}

}  // namespace voltwise
