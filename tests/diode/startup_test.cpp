// ZEMOF001's start-up: the data files, the hand-off file, the port and the dispatch.
#include <gtest/gtest.h>

#include "diode_support.h"

namespace voltwise {
namespace {

using namespace voltwise::testing;

// Both runs share one folder, so the second starts from whatever hand-off file the first left
// there. The first run only idles on the page; the second leaves with M, and only then is the
// file's final text checked.
TEST(DiodeStartup, HandoffRoundTripThroughTheLedPage) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 1\n 8\n 1\n 3\n");
  const auto page = d.run("ZEMOF001", "{IDLE 2}");
  ASSERT_EQ(page.exit_status, 0) << page.message;
  EXPECT_EQ(screen_text(*page.screen, 2, 57, 22, 14), "CURRENT THROUGH L.E.D.");
  ASSERT_FALSE(page.port_writes.empty());
  // The third hand-off item, 1, picks the port at 0x278, and the first write there must be 0.
  EXPECT_EQ(page.port_writes.front(), std::make_pair(0x278, 0));

  const auto back = d.run("ZEMOF001", "M");
  ASSERT_EQ(back.exit_status, 0) << back.message;
  EXPECT_EQ(back.outcome.last_program, "ZEMOMENU");
  // Items one, two and four come back without their leading blank, while the third comes back with
  // one, as a number would be printed.
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "1\n8\n 1\n3\n");
  EXPECT_EQ(back.port_writes,
            (std::vector<std::pair<int, int>>{{0x278, 0}}));  // none on the way out
}

TEST(DiodeStartup, UnknownTopicReturnsAtOnce) {
  // None of these picks a page, so the run needs no key to end. The folder is made anew for each
  // value because a run rewrites the hand-off file.
  for (const char* first : {" 3", "-1", " .5"}) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", std::string(first) + "\n 9\n 2\n 4\n");
    const auto r = d.run("ZEMOF001", "");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(r.outcome.last_program, "ZEMOMENU") << first;
    // The first item goes back as text with only its leading blanks cut: " .5" gives ".5" and "-1"
    // stays as it is.
    EXPECT_EQ(
        d.read("ZEMOPATH.TXT"),
        std::string(first).substr(std::string(first).find_first_not_of(' ')) + "\n9\n 2\n4\n");
    // The port is still cleared once before the return, here at 0x3BC because the third item is 2.
    EXPECT_EQ(r.port_writes, (std::vector<std::pair<int, int>>{{0x3BC, 0}}));
  }
}

TEST(DiodeStartup, PortNumberFromTheThirdItem) {
  // Items 0, 1 and 2 select 0x378, 0x278 and 0x3BC. Anything outside that range, such as 7 or -1,
  // falls back to 0 and is written back as 0; "&H1" is read as hexadecimal 1.
  const struct {
    const char* third;
    int address;
    const char* written;
  } cases[] = {{" 0", 0x378, " 0"},
               {"2", 0x3BC, " 2"},
               {" 7", 0x378, " 0"},
               {"-1", 0x378, " 0"},
               {"&H1", 0x278, " 1"}};
  for (const auto& c : cases) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", std::string(" 2\n 9\n") + c.third + "\n 0\n");
    const auto r = d.run("ZEMOF001", "m");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(r.port_writes, (std::vector<std::pair<int, int>>{{c.address, 0}})) << c.third;
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), std::string("2\n9\n") + c.written + "\n0\n") << c.third;
  }
}

TEST(DiodeStartup, FrameAfterLoadingAndSettingUpWiped) {
  SuiteDir d;
  const auto r = d.run("ZEMOF001", "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(s.pixel(3, 3), 7);
  EXPECT_EQ(s.pixel(2, 2), 15);
  EXPECT_EQ(s.pixel(5, 5), 15);
  // These ten cells are where "SETTING UP" stands during loading, so blanks show that it was
  // wiped.
  EXPECT_EQ(screen_text(s, 10, 35, 10), std::string(10, ' '));
}

// A broken data file ends the program while "SETTING UP" stands on the empty blue screen,
// with one line naming the file (and the item, for a bad value).
TEST(DiodeStartup, BrokenDataFilesEndTheProgram) {
  auto values = table_lines("ZEMORES2");
  auto names = table_lines("ZEMORES1");
  ASSERT_EQ(values.size(), 217u);
  // The lines are taken by value, so each case spoils its own copy. The index counts from 0 but
  // the messages count items from 1: index 99 is reported as item 100.
  auto with = [](std::vector<std::string> lines, std::size_t index, const std::string& item) {
    lines[index] = item;
    return joined(lines);
  };
  const struct {
    const char* file;
    std::string content;  // empty: the file is removed
    std::vector<std::string> words;
  } cases[] = {
      {"ZEMORES1", "", {"ZEMORES1", "cannot open"}},
      {"ZEMORES2", "", {"ZEMORES2", "cannot open"}},
      {"ZEMORES1", joined({names.begin(), names.end() - 1}), {"ZEMORES1", "past the end"}},
      {"ZEMORES2", joined({values.begin(), values.end() - 1}), {"ZEMORES2", "past the end"}},
      {"ZEMORES2", with(values, 99, "0"), {"ZEMORES2", "item 100", "\"0\""}},
      {"ZEMORES2", with(values, 6, "abc"), {"ZEMORES2", "item 7", "\"abc\""}},
      {"ZEMORES2", with(values, 216, "-4.7"), {"ZEMORES2", "item 217"}},
      {"ZEMORES2", with(values, 0, ""), {"ZEMORES2", "item 1"}},
      // Beyond single precision, subnormal, or outside what a resistor can be.
      {"ZEMORES2",
       with(values, 9, "1e309"),
       {"ZEMORES2", "item 10", "\"1e309\"", "0.01 ohm to 100 gigohm"}},
      {"ZEMORES2", with(values, 10, "1e-40"), {"ZEMORES2", "item 11", "\"1e-40\""}},
      {"ZEMORES2", with(values, 11, "0.001"), {"ZEMORES2", "item 12"}},
      {"ZEMORES2", with(values, 12, "2E+11"), {"ZEMORES2", "item 13"}},
  };
  for (const auto& c : cases) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", handoff(2));
    // Empty content means removal, so this table cannot express a file that exists but is empty.
    if (c.content.empty())
      d.remove(c.file);
    else
      d.write(c.file, c.content);
    const auto r = d.run("ZEMOF001", "");
    EXPECT_EQ(r.exit_status, 1) << c.words[0] << " " << c.words[1];
    for (const auto& w : c.words) EXPECT_NE(r.message.find(w), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    const Screen& s = *r.screen;
    EXPECT_EQ(screen_text(s, 10, 35, 10), "SETTING UP");
    EXPECT_EQ(s.pixel(3, 3), 0);
    // Only colours 0 and 15 may appear: together they must cover all 224000 pixels, which rules
    // out the frame's colour 7.
    EXPECT_EQ(count_colour(s, 0, 0, 639, 349, 0) + count_colour(s, 0, 0, 639, 349, 15), 640 * 350);
    // The tables are read before the port is first cleared, so a run that fails here leaves the
    // port untouched.
    EXPECT_TRUE(r.port_writes.empty());
  }
}

// Names are kept as the item and six blanks, cut to 12 characters; items past 217 are ignored.
TEST(DiodeStartup, ResistorNamesAndLongFiles) {
  auto names = table_lines("ZEMORES1");
  auto values = table_lines("ZEMORES2");
  const struct {
    const char* item;
    const char* shown;
  } cases[] = {
      {"ABC", "ABC         "}, {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"}, {"SIXSIX", "SIXSIX      "}};
  for (const auto& c : cases) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", handoff(1));
    auto n = names;
    n[48] = c.item;  // the LED page starts on entry 49
    // This makes 300 lines in each file. The extra values are "0", which is refused within the
    // first 217, so a clean exit proves they are not checked.
    for (int i = 0; i < 83; ++i) n.push_back("X");
    auto v = values;
    for (int i = 0; i < 83; ++i) v.push_back("0");
    d.write("ZEMORES1", joined(n));
    d.write("ZEMORES2", joined(v));
    const auto r = d.run("ZEMOF001", "");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    // Sixteen cells hold "R1= " and the 12 characters of the name. A 15-letter item loses its last
    // three letters, and a short one must leave blanks behind it.
    EXPECT_EQ(screen_text(*r.screen, 23, 32, 16), std::string("R1= ") + c.shown);
  }
}

TEST(DiodeStartup, InstalledTablesAreTheE24Series) {
  const auto names = table_lines("ZEMORES1");
  const auto values = table_lines("ZEMORES2");
  ASSERT_EQ(names.size(), 217u);
  ASSERT_EQ(values.size(), 217u);
  // Each decade takes 24 entries, so entry 1 + 24k holds 10 to the power k: entry 73 is 1K0, and
  // nine decades end at 217 with 1G0. The 4.7 values sit 16 entries further on, as 49 + 16 = 65
  // for 470R.
  const struct {
    int entry;
    const char* name;
    const char* value;
  } cases[] = {{1, "1R0", "1"},          {17, "4R7", "4.7"},         {25, "10R", "10"},
               {49, "100R", "100"},      {65, "470R", "470"},        {73, "1K0", "1000"},
               {89, "4K7", "4700"},      {97, "10K", "10000"},       {145, "1M0", "1000000"},
               {169, "10M", "10000000"}, {193, "100M", "100000000"}, {217, "1G0", "1000000000"}};
  for (const auto& c : cases) {
    EXPECT_EQ(names[static_cast<std::size_t>(c.entry - 1)], c.name) << c.entry;
    EXPECT_EQ(values[static_cast<std::size_t>(c.entry - 1)], c.value) << c.entry;
  }
}

}  // namespace
}  // namespace voltwise
