// Test support: a scratch copy of the suite folder for each test, runs of the real programs
// through the headless runner, and reading the texts on the screen back from its pixels.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/font.h"
#include "common/keys.h"
#include "common/screen.h"
#include "platform/headless/runner.h"

namespace voltwise {
// A key in a failure message, as a key script writes it.
inline void PrintTo(const Key& key, std::ostream* os) { *os << key_script_text(key); }
}  // namespace voltwise

namespace voltwise::testing {

// A fresh folder holding copies of the suite's data files and a hand-off file of " 0" four times.
class SuiteDir {
 public:
  SuiteDir() {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "suite";
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / ("voltwise-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    for (const auto& e : std::filesystem::directory_iterator(VOLTWISE_SUITE_DIR)) {
      if (!e.is_regular_file()) continue;
      const auto perms = e.status().permissions();
      if ((perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none) continue;
      std::filesystem::copy_file(e.path(), path_ / e.path().filename());
    }
    write("ZEMOPATH.TXT", " 0\n 0\n 0\n 0\n");
  }
  ~SuiteDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SuiteDir(const SuiteDir&) = delete;
  SuiteDir& operator=(const SuiteDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  void remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

  // Runs a program of the suite in this folder.
  HeadlessResult run(const std::string& program, const std::string& keys,
                     const std::string& sim = "",
                     std::optional<double> start_s = std::nullopt) const {
    HeadlessOptions o;
    o.dir = path_.string();
    o.keys = keys;
    o.sim = sim;
    o.program = program;
    o.start_s = start_s;
    return run_headless(o);
  }

 private:
  std::filesystem::path path_;
};

// A hand-off file: the topic a module opens, the main menu's entry to come back to, the port
// index and the input line.
inline std::string handoff(int topic, int menu_entry = 0, int port = 0, int line = 0) {
  return " " + std::to_string(topic) + "\n " + std::to_string(menu_entry) + "\n " +
         std::to_string(port) + "\n " + std::to_string(line) + "\n";
}

// The character whose glyph has its top left at pixel (x0, y0), on the text grid or off it, read
// back from its pixels: the glyph whose bits match the pixels of colour `colour` (or of any
// single colour when none is given); ' ' for a cell of colour 0 only, '?' when nothing matches.
inline char glyph_at(const Screen& s, int x0, int y0, int colour = -1) {
  int fg = colour;
  if (fg < 0) {
    for (int y = 0; y < 14 && fg < 0; ++y)
      for (int x = 0; x < 8; ++x)
        if (s.pixel(x0 + x, y0 + y) != 0) {
          fg = s.pixel(x0 + x, y0 + y);
          break;
        }
    if (fg < 0) return ' ';
  }
  std::array<std::uint8_t, 14> bits{};
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x)
      if (s.pixel(x0 + x, y0 + y) == fg)
        bits[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
  for (int ch = 32; ch < 256; ++ch)
    if (kPcFont[static_cast<std::size_t>(ch)] == bits) return static_cast<char>(ch);
  for (int ch = 0; ch < 32; ++ch)
    if (kPcFont[static_cast<std::size_t>(ch)] == bits) return static_cast<char>(ch);
  return '?';
}

// The pixels of colour `colour` in columns x0..x1, rows y0..y1.
inline int count_colour(const Screen& s, int x0, int y0, int x1, int y1, int colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += s.pixel(x, y) == colour;
  return n;
}

// `length` cells from (row, column), read as above.
inline std::string screen_text(const Screen& s, int row, int column, int length, int colour = -1) {
  std::string out;
  for (int i = 0; i < length; ++i) out += glyph_at(s, 8 * (column + i - 1), 14 * (row - 1), colour);
  return out;
}

// The colour of the glyph pixels of a cell (the first non-zero pixel), or 0.
inline int cell_colour(const Screen& s, int row, int column) {
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x)
      if (const int c = s.pixel(8 * (column - 1) + x, 14 * (row - 1) + y); c != 0) return c;
  return 0;
}

}  // namespace voltwise::testing
