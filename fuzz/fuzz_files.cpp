// The suite's readers of outside files, through the real programs: the hand-off file (read by
// all three programs that use it), the bit table ZEMOBIN and the resistor files ZEMORES1/2.
// The first byte picks the file; the rest is its content. Whatever the content, a program either
// runs or ends with exit status 1 and one line naming the file; it never crashes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/headless/runner.h"

namespace {

// The suite's files copied into a folder of this run's own, removed again when the run ends.
struct Scratch {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("voltwise-fuzz-" + std::to_string(::getpid()));
  Scratch() {
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(VOLTWISE_SUITE_DIR))
      if (e.is_regular_file() && e.path().filename().string().rfind("ZEMO", 0) == 0)
        std::filesystem::copy_file(e.path(), dir / e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

const std::filesystem::path& scratch() {
  static const Scratch s;
  return s.dir;
}

void put(const std::string& name, const std::string& content) {
  std::ofstream(scratch() / name, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string handoff = " 0\n 0\n 0\n 0\n";
  static std::string originals[3];
  static bool saved = false;
  const char* names[3] = {"ZEMOBIN", "ZEMORES1", "ZEMORES2"};
  if (!saved) {
    for (int i = 0; i < 3; ++i) {
      std::ifstream in(scratch() / names[i], std::ios::binary);
      originals[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    saved = true;
  }
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int choice = data[0] % 6;
  put("ZEMOPATH.TXT", handoff);
  for (int i = 0; i < 3; ++i) put(names[i], originals[i]);
  std::string file, program;
  switch (choice) {
    case 0:
      file = "ZEMOPATH.TXT";
      program = "ZEMOMENU";
      break;
    case 1:
      file = "ZEMOPATH.TXT";
      program = "ZEMOE001";
      break;
    case 2:
      file = "ZEMOPATH.TXT";
      program = "ZEMOF001";
      break;
    case 3:
      file = "ZEMOBIN";
      program = "ZEMOE001";
      break;
    case 4:
      file = "ZEMORES1";
      program = "ZEMOF001";
      break;
    default:
      file = "ZEMORES2";
      program = "ZEMOF001";
      break;
  }
  put(file, content);
  voltwise::HeadlessOptions o;
  o.dir = scratch().string();
  o.program = program;
  o.keys = "{IDLE 2}";
  o.sim = "access_us=200";
  const auto r = voltwise::run_headless(o);
  if (r.exit_status == 2) std::abort();
  if (r.exit_status == 1) {
    // One clear line that names a file.
    if (r.message.empty() || r.message.find('\n') != std::string::npos) std::abort();
    if (r.message.find("ZEMO") == std::string::npos) std::abort();
  }
  // The hand-off file is never lost.
  if (!std::filesystem::exists(scratch() / "ZEMOPATH.TXT")) std::abort();
  return 0;
}
