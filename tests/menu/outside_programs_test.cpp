// Topics of the family's other programs: an executable of that name is started only from beside
// the suite's own programs; without one a notice says so and any key goes back to the menu.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::screen_text;
using testing::SuiteDir;

namespace fs = std::filesystem;

// A shell script that leaves a mark in the folder it runs in.
void plant_program(const fs::path& path, fs::perms perms = fs::perms::owner_all) {
  std::ofstream(path) << "#!/bin/sh\npwd >started.txt\nhead -n 2 ZEMOPATH.TXT >>started.txt\n";
  fs::permissions(path, perms);
}

// The menu's bar on entry `selection` (red text on white).
bool bar_on(const Screen& s, int selection) {
  const int x = 8 * (39 * (selection / 15) + 3) - 1, y = 14 * (selection % 15 + 3) + 1;
  return s.pixel(x, y) == 15 && s.pixel(x + 265, y + 12) == 15;
}

TEST(OutsidePrograms, NoticeNamesTheTopicAndAnyKeyGoesBackToItsEntry) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 0\n 22\n 1\n 3\n");  // "OP.AMPS - MENU"
  auto r = d.run("ZEMOMENU", "{ENTER}");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 34, 14), "OP.AMPS - MENU");
  EXPECT_EQ(screen_text(s, 9, 15, 52), "THIS TOPIC BELONGS TO ANOTHER PROGRAM OF THE FAMILY,");
  EXPECT_EQ(screen_text(s, 11, 20, 41), "PROGRAM ZEMOG001, WHICH IS NOT INSTALLED.");
  EXPECT_EQ(screen_text(s, 23, 28, 26), "PRESS ANY KEY FOR THE MENU");
  EXPECT_EQ(s.pixel(3, 3), 7);  // the suite's frame
  // The hand-off file was written as for any topic.
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 22\n 1\n3\n");

  for (const char* key : {"x", "{ESC}", "{ENTER}", "{UP}", "M"}) {
    r = d.run("ZEMOMENU", std::string("{ENTER}") + key);
    ASSERT_EQ(r.exit_status, 0) << key << ": " << r.message;
    EXPECT_EQ(screen_text(*r.screen, 2, 25, 26), "KMT VOLTWISE 2000 PROGRAMS") << key;
    EXPECT_TRUE(bar_on(*r.screen, 22)) << key;
  }
}

// A folder the student works in (a memory stick, say) decides nothing about what runs: a program
// planted there, or a link to one, is not started by the runner or the window programs.
TEST(OutsidePrograms, APlantedExecutableInTheWorkingFolderNeverRuns) {
  for (const char* plant : {"script", "link"}) {
    SCOPED_TRACE(plant);
    SuiteDir d;
    if (plant == std::string("script")) {
      plant_program(d.path() / "ZEMOA001");
    } else {
      plant_program(d.path() / "elsewhere");
      fs::create_symlink(d.path() / "elsewhere", d.path() / "ZEMOA001");
    }
    const std::string command = std::string(VOLTWISE_SUITE_DIR) + "/voltwise-headless --dir '" +
                                d.path().string() + "' --keys '{ENTER}' ZEMOMENU";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_FALSE(d.exists("started.txt"));
    const auto r = d.run("ZEMOMENU", "{ENTER}");
    EXPECT_EQ(r.outcome.kind, SuiteOutcome::Kind::ScriptEnded);
    EXPECT_EQ(screen_text(*r.screen, 2, 32, 18), "BASIC COLOUR CODES");
  }
}

// Beside the suite's own programs an executable of that name is started in place of the suite;
// what is not a runnable file there is not.
TEST(OutsidePrograms, AnExecutableBesideTheSuitesProgramsIsStarted) {
  SuiteDir d;
  const fs::path beside = d.path() / "programs";
  fs::create_directory(beside);
  HeadlessOptions o;
  o.dir = d.path().string();
  o.keys = "{ENTER}";
  o.program = "ZEMOMENU";
  o.program_folders = std::vector<std::string>{"relative", beside.string()};

  fs::create_directory(beside / "ZEMOA001");  // a folder of that name
  EXPECT_EQ(run_headless(o).outcome.kind, SuiteOutcome::Kind::ScriptEnded);
  fs::remove(beside / "ZEMOA001");
  plant_program(beside / "ZEMOA001", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run_headless(o).outcome.kind, SuiteOutcome::Kind::ScriptEnded);
  fs::permissions(beside / "ZEMOA001", fs::perms::owner_all);
  const auto r = run_headless(o);
  EXPECT_EQ(r.outcome.kind, SuiteOutcome::Kind::External);
  EXPECT_EQ(r.outcome.external_path, (beside / "ZEMOA001").string());
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 0\n 0\n0\n");

  // Names that are not plain file names are never looked up.
  for (const char* name : {"", ".", "..", "../ZEMOA001", "/bin/sh"})
    EXPECT_FALSE(find_outside_program(name, *o.program_folders)) << name;
  // A folder given as relative is the working folder in disguise.
  EXPECT_FALSE(find_outside_program("ZEMOA001", std::vector<std::string>{"programs"}));
}

// The real runner, copied beside an outside program: it takes the process over in the working
// folder, as it would when installed beside the suite.
TEST(OutsidePrograms, TheRunnerStartsAProgramInstalledBesideIt) {
  SuiteDir d;
  const fs::path beside = d.path() / "installed";
  fs::create_directory(beside);
  fs::copy_file(fs::path(VOLTWISE_SUITE_DIR) / "voltwise-headless", beside / "voltwise-headless");
  plant_program(beside / "ZEMOA001");
  const std::string command = (beside / "voltwise-headless").string() + " --dir '" +
                              d.path().string() + "' --keys '{DOWN}{ENTER}' ZEMOMENU";
  EXPECT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(d.exists("started.txt"));
  // In the working folder, after the hand-off file was written.
  EXPECT_EQ(d.read("started.txt"), d.path().string() + "\n 1\n 1\n");
}

}  // namespace
}  // namespace voltwise
