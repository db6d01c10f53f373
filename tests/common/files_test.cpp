// Text files and the hand-off file.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/handoff.h"
#include "common/program.h"
#include "common/text_files.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

std::vector<std::string> read_all(const std::filesystem::path& dir, const std::string& name,
                                  int n) {
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  TextFiles f;
  std::vector<std::string> items;
  try {
    f.open_text_file(name, FileMode::Read);
    for (int i = 0; i < n; ++i) items.push_back(f.read_item());
  } catch (const ProgramFailure& e) {
    items.push_back("FAIL " + e.message);
  }
  std::filesystem::current_path(saved);
  return items;
}

TEST(ReadItem, CommaAndLineEndRules) {
  SuiteDir d;
  d.write("F", "  a b ,c\r\n\n 7\n,x");
  EXPECT_EQ(read_all(d.path(), "F", 6), (std::vector<std::string>{"a b ", "c", "", "7", "", "x"}));
  // Past the end: a failure that names the file.
  EXPECT_EQ(read_all(d.path(), "F", 7).back(),
            "FAIL F: read past the end of the file (it ends before item 7)");
  // A missing file: the folder looked in, and how the suite is meant to be started.
  EXPECT_EQ(read_all(d.path(), "MISSING", 1).back(),
            "FAIL MISSING: cannot open for reading: no such file in " + d.path().string() +
                " (start the suite with the command voltwise, or from the folder that holds its "
                "programs and files)");
}

TEST(WriteLine, ReplacesTheFileOnlyWhenClosed) {
  SuiteDir d;
  d.write("F", "old\n");
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(d.path());
  {
    TextFiles f;
    f.open_text_file("F", FileMode::Write);
    f.write_line(" 1");
    EXPECT_EQ(d.read("F"), "old\n");  // still whole while the new one is written
    f.close_files();
    EXPECT_EQ(d.read("F"), " 1\n");
    f.open_text_file("F", FileMode::Write);
    f.write_line("half");
  }  // dropped without closing (a failure mid-write): the old file stands
  EXPECT_EQ(d.read("F"), " 1\n");
  for (const auto& e : std::filesystem::directory_iterator(d.path()))
    EXPECT_EQ(e.path().filename().string().find("F."), std::string::npos) << e.path();
  std::filesystem::current_path(saved);
}

TEST(Handoff, MenuRoundTripKeepsItemsAsRead) {
  SuiteDir d;
  // Item 3 written by hand without its blank, item 4 with odd spacing: the menu passes the
  // value of item 3 on in the number form and item 4 exactly as read.
  d.write("ZEMOPATH.TXT", "5\n9\n2\n3   \n");
  const auto r = d.run("ZEMOMENU", "{ENTER}");
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 2\n 9\n 2\n3   \n");
  EXPECT_EQ(r.outcome.last_program, "ZEMOF001");
}

TEST(Handoff, MissingOrShortFileEndsWithOneLineNamingIt) {
  for (const char* content : std::initializer_list<const char*>{"", " 0\n 0\n 0\n", nullptr}) {
    SuiteDir d;
    if (content)
      d.write("ZEMOPATH.TXT", content);
    else
      d.remove("ZEMOPATH.TXT");
    const auto r = d.run("ZEMOMENU", "");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.message.find("ZEMOPATH.TXT"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    if (content) {
      EXPECT_EQ(d.read("ZEMOPATH.TXT"), content);  // never lost
    }
  }
}

TEST(Handoff, IndexInRange) {
  EXPECT_EQ(index_in_range(2, 2), 2);
  EXPECT_EQ(index_in_range(3, 2), 0);
  EXPECT_EQ(index_in_range(-1, 4), 0);
  EXPECT_EQ(index_in_range(1.4f, 2), 1);
}

}  // namespace
}  // namespace voltwise
