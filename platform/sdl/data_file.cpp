/*
 * Writes a page's CSV under a name made from the page and the local time, and answers with one
 * line for the title, whether it worked or not.
 */
#include "platform/sdl/data_file.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/display/output_file.h"
#include "platform/sdl/pictures_folder.h"

namespace voltwise {

std::string save_measured_data(std::string_view page, const std::string& csv) {
  if (csv.empty()) return "this page measures nothing to save";
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = "voltwise-" + std::string(page) + "-" + stamp;
  const std::filesystem::path folder = documents_folder();
  std::filesystem::path path = folder / (stem + ".csv");
  std::error_code ec;
  // The stamp counts whole seconds, so a second save within one finds the name taken and tries
  // "-2", then "-3".
  for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
    path = folder / (stem + "-" + std::to_string(n) + ".csv");
  if (auto written = write_text_file(path.string(), csv, "the measured data"); !written)
    return written.error();
  return "saved " + path.string();
}

}  // namespace voltwise
