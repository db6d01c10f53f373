// Every file the programs read, missing, empty, short, binary or out of range: one clear line
// naming the file and exit status 1, or the documented bringing into range; never a crash, and
// the hand-off file is never lost.
#include <gtest/gtest.h>

#include <string>

#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

std::string lines(int n, const std::string& item) {
  std::string s;
  for (int i = 0; i < n; ++i) s += item + "\n";
  return s;
}

std::string binary(std::size_t n) {
  std::string s;
  std::uint32_t x = 7;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s += static_cast<char>(x >> 16);
  }
  return s;
}

struct BadFile {
  const char* file;
  const char* program;
  const char* handoff;  // to reach a page that uses the file
  std::string content;  // "<missing>" removes the file
  const char* keys;
};

TEST(BadFiles, EndWithOneLineNamingTheFile) {
  const BadFile cases[] = {
      {"ZEMOPATH.TXT", "ZEMOMENU", nullptr, "<missing>", ""},
      {"ZEMOPATH.TXT", "ZEMOE001", nullptr, "", ""},
      {"ZEMOPATH.TXT", "ZEMOF001", nullptr, " 1\n 8\n", ""},
      {"ZEMOBIN", "ZEMOE001", " 0\n 10\n 0\n 0\n", "<missing>", ""},
      {"ZEMOBIN", "ZEMOE001", " 0\n 10\n 0\n 0\n", "", ""},
      {"ZEMOBIN", "ZEMOE001", " 0\n 10\n 0\n 0\n", lines(255, "0 0 0 0 0 0 0 0"), ""},
      {"ZEMOBIN", "ZEMOE001", " 0\n 10\n 0\n 0\n", lines(256, "x"), ""},
      {"ZEMOBIN", "ZEMOE001", " 1\n 11\n 0\n 0\n", binary(300) + lines(256, "\xff"), ""},
      {"ZEMOBIN", "ZEMOE001", " 3\n 13\n 0\n 0\n", lines(256, ""), ""},
      {"ZEMOBIN", "ZEMOE001", " 0\n 10\n 0\n 0\n",
       lines(100, "0 0 0 0 0 0 0 0") + "0 0 0 0 0 0 0 2\n" + lines(155, "0 0 0 0 0 0 0 0"), ""},
      {"ZEMORES1", "ZEMOF001", " 2\n 9\n 0\n 0\n", "<missing>", ""},
      {"ZEMORES1", "ZEMOF001", " 2\n 9\n 0\n 0\n", lines(216, "1R0"), ""},
      {"ZEMORES2", "ZEMOF001", " 2\n 9\n 0\n 0\n", "", ""},
      {"ZEMORES2", "ZEMOF001", " 2\n 9\n 0\n 0\n", lines(217, "0"), ""},
      {"ZEMORES2", "ZEMOF001", " 2\n 9\n 0\n 0\n", lines(217, "ohm"), ""},
  };
  for (const BadFile& c : cases) {
    SuiteDir d;
    if (c.handoff) d.write("ZEMOPATH.TXT", c.handoff);
    const std::string handoff_before = d.exists("ZEMOPATH.TXT") ? d.read("ZEMOPATH.TXT") : "";
    if (c.content == "<missing>")
      d.remove(c.file);
    else
      d.write(c.file, c.content);
    const auto r = d.run(c.program, c.keys);
    const std::string context = std::string(c.program) + " with " + c.file + " (" +
                                std::to_string(c.content.size()) + " bytes)";
    EXPECT_EQ(r.exit_status, 1) << context;
    EXPECT_NE(r.message.find(c.file), std::string::npos) << context << ": " << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << context;
    if (std::string(c.file) != "ZEMOPATH.TXT") {
      EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff_before) << context;
    }
  }
}

// Binary or odd content that still holds enough items: the programs run on, whatever a page
// then makes of it, and nothing is drawn outside the screen.
TEST(BadFiles, BinaryContentNeverCrashes) {
  const BadFile cases[] = {
      {"ZEMOPATH.TXT", "ZEMOMENU", nullptr, binary(64) + "\n\n\n\n", "{DOWN}{ENTER}"},
      {"ZEMOPATH.TXT", "ZEMOE001", nullptr, binary(64) + "\n\n\n\n", "+-0P"},
      {"ZEMOPATH.TXT", "ZEMOF001", nullptr, binary(64) + "\n\n\n\n", "{UP}+*"},
      {"ZEMORES1", "ZEMOF001", " 2\n 9\n 0\n 0\n", lines(217, binary(40)), "+*{DOWN}+"},
      {"ZEMORES1", "ZEMOF001", " 1\n 8\n 0\n 0\n", lines(217, ""), "++--"},
      {"ZEMORES2", "ZEMOF001", " 2\n 9\n 0\n 0\n", lines(217, "1E30"), "+*/-{DOWN}*"},
      {"ZEMOPATH.TXT", "ZEMOE001", " 9\n -4\n 7\n -3\n", "", ""},
  };
  for (const BadFile& c : cases) {
    SuiteDir d;
    if (c.handoff) d.write("ZEMOPATH.TXT", c.handoff);
    if (!c.content.empty()) d.write(c.file, c.content);
    const auto r = d.run(c.program, std::string(c.keys) + "M");
    const std::string context = std::string(c.program) + " with odd " + c.file;
    if (r.exit_status != 0) {
      // Reading on to the family's other programs, or a file check: one line naming something.
      EXPECT_EQ(r.exit_status, 1) << context;
      EXPECT_EQ(r.message.find('\n'), std::string::npos) << context;
      EXPECT_FALSE(r.message.empty()) << context;
    }
    EXPECT_EQ(r.screen->clipped(), 0u) << context;
    EXPECT_TRUE(d.exists("ZEMOPATH.TXT")) << context;
  }
}

}  // namespace
}  // namespace voltwise
