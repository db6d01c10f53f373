// The main menu through the headless runner.
#include <gtest/gtest.h>

#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::screen_text;
using testing::SuiteDir;

// The highlight bar of the selection: red text on white over x1..x2, y1..y2.
struct Bar {
  int x1, y1;
};
Bar bar_of(int selection) {
  const int x = 39 * (selection / 15) + 3, y = selection % 15 + 3;
  return {8 * x - 1, 14 * y + 1};
}

// The selection the bar stands on, found from the picture (-1 if none, -2 if several).
int highlighted(const Screen& s) {
  int found = -1;
  for (int i = 0; i < 30; ++i) {
    const Bar b = bar_of(i);
    if (s.pixel(b.x1, b.y1) == 15 && s.pixel(b.x1 + 265, b.y1 + 12) == 15 &&
        s.pixel(b.x1 - 1, b.y1) != 15)
      found = found == -1 ? i : -2;
  }
  return found;
}

std::string handoff_with_selection(int sel) { return " 0\n " + std::to_string(sel) + "\n 0\n 0\n"; }

TEST(MainMenu, DrawsTheListAndTheBarFromTheHandoffFile) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", handoff_with_selection(7));
  const auto r = d.run("ZEMOMENU", "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 25, 31), "KMT VOLTWISE 2000 PROGRAMS V1.1");
  EXPECT_EQ(screen_text(s, 4, 4, 18), "BASIC COLOUR CODES");
  EXPECT_EQ(screen_text(s, 18, 4, 30), "ANALOGUE-DIGITAL-ANALOGUE DEMO");
  EXPECT_EQ(screen_text(s, 4, 43, 31), "DIGITAL SAMPLING AND LOGIC DEMO");
  EXPECT_EQ(screen_text(s, 17, 43, 26), "QUIT FROM VOLTWISE PROGRAM");
  EXPECT_EQ(screen_text(s, 18, 43, 34), std::string(34, ' '));
  EXPECT_EQ(screen_text(s, 23, 19, 44), "SELECT WITH CURSOR ARROWS THEN PRESS <ENTER>");
  EXPECT_EQ(screen_text(s, 24, 28, 25), "M AND Q ALSO QUIT PROGRAM");
  // Second item 7: "SIMPLE DIODE", bar (23,141)-(288,153), red on white.
  EXPECT_EQ(highlighted(s), 7);
  EXPECT_EQ(s.pixel(23, 141), 15);
  EXPECT_EQ(s.pixel(288, 153), 15);
  EXPECT_EQ(s.pixel(23, 140), 0);
  EXPECT_EQ(s.pixel(289, 153), 0);
  EXPECT_EQ(screen_text(s, 11, 4, 12, 4), "SIMPLE DIODE");
  // The frame and the title box.
  EXPECT_EQ(s.pixel(3, 3), 7);
  EXPECT_EQ(s.pixel(2, 2), 15);
  EXPECT_EQ(s.pixel(171, 10), 7);
  EXPECT_EQ(s.pixel(174, 13), 0);
}

TEST(MainMenu, MovesAndClamps) {
  const struct {
    int start;
    const char* keys;
    int expect;
  } cases[] = {
      {13, "{RIGHT}", 28},  {14, "{RIGHT}", 28}, {3, "{LEFT}", 0},  {5, "{PGDN}", 14},
      {5, "{END}", 28},     {20, "{HOME}", 0},   {20, "{PGUP}", 0}, {14, "{DOWN}", 15},
      {15, "{UP}", 14},     {28, "{DOWN}", 28},  {0, "{UP}", 0},    {2, "{EXT p}", 3},
      {2, "{EXT Z}x7+", 2}, {40, "", 28},        {-3, "", 0},
  };
  for (const auto& c : cases) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", handoff_with_selection(c.start));
    const auto r = d.run("ZEMOMENU", c.keys);
    EXPECT_EQ(highlighted(*r.screen), c.expect) << c.start << " " << c.keys;
  }
}

TEST(MainMenu, PlainMAndQEndButExtendedOnesDoNot) {
  for (const char* key : {"m", "M", "q", "Q"}) {
    SuiteDir d;
    const auto r = d.run("ZEMOMENU", std::string(key) + "{DOWN}");
    EXPECT_EQ(r.outcome.kind, SuiteOutcome::Kind::Ended) << key;
    EXPECT_EQ(highlighted(*r.screen), 0) << key;  // the down arrow was never taken
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 0\n 0\n 0\n");
  }
  SuiteDir d;
  const auto r = d.run("ZEMOMENU", "{EXT M}{EXT Q}");
  EXPECT_EQ(r.outcome.kind, SuiteOutcome::Kind::ScriptEnded);
  EXPECT_EQ(highlighted(*r.screen), 14);
}

TEST(MainMenu, EnterWritesTheFileAndSwitches) {
  {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", " 0\n 9\n 1\n 4\n");
    const auto r = d.run("ZEMOMENU", "{ENTER}");
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 2\n 9\n 1\n4\n");
    EXPECT_EQ(r.outcome.last_program, "ZEMOF001");
  }
  {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", handoff_with_selection(24));
    const auto r = d.run("ZEMOMENU", "{ENTER}");
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 24\n 0\n0\n");
    EXPECT_EQ(r.outcome.last_program, "ZEMOJ001");
  }
}

TEST(MainMenu, QuitEntryLeavesTheFileUnchanged) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", "0\n28\n2\n 3\n");
  const auto r = d.run("ZEMOMENU", "{ENTER}");
  EXPECT_EQ(r.outcome.kind, SuiteOutcome::Kind::Ended);
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), "0\n28\n2\n 3\n");
}

TEST(MainMenu, ProgramOutsideTheSuiteIsNamedAfterWritingTheFile) {
  SuiteDir d;
  const auto r = d.run("ZEMOMENU", "{ENTER}");  // entry 0 belongs to ZEMOA001
  EXPECT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(screen_text(*r.screen, 11, 20, 16), "PROGRAM ZEMOA001");
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), " 0\n 0\n 0\n0\n");
}

// A visit to each module and back, each leg a run that starts from the file the last one left.
TEST(MainMenu, EveryVisitComesBackToTheSameEntryAndThePortStaysInForce) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", handoff_with_selection(10));
  const struct {
    const char* keys;
    const char* file_after;
    int highlighted_after;
  } legs[] = {
      // The port page's P picks the second port; the module writes it back.
      {"{ENTER}{IDLE 2}P{IDLE 2}M", "0\n10\n 1\n 0\n", 10},
      // The diode module passes items 1, 2 and 4 on as read, so without their blanks.
      {"{UP}{ENTER}{IDLE 2}M", "2\n9\n 1\n0\n", 9},
      // The power-supply module leaves the file as the menu wrote it.
      {"{RIGHT}{ENTER}{IDLE 2}M", " 0\n 24\n 1\n0\n", 24},
      // Ending the suite leaves it too.
      {"Q", " 0\n 24\n 1\n0\n", 24},
  };
  for (const auto& leg : legs) {
    const auto r = d.run("ZEMOMENU", leg.keys);
    ASSERT_EQ(r.exit_status, 0) << leg.keys << ": " << r.message;
    EXPECT_EQ(r.outcome.last_program, "ZEMOMENU") << leg.keys;
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), leg.file_after) << leg.keys;
    EXPECT_EQ(highlighted(*r.screen), leg.highlighted_after) << leg.keys;
  }
  // Started again, the suite still uses the second port.
  const auto r = d.run("ZEMOMENU", "{LEFT}{DOWN}{ENTER}{IDLE 2}");
  EXPECT_EQ(screen_text(*r.screen, 2, 57, 5), "&H278");
  ASSERT_FALSE(r.port_writes.empty());
  EXPECT_EQ(r.port_writes.front(), std::make_pair(0x278, 0));
}

TEST(MainMenu, SameRunGivesTheSamePixels) {
  SuiteDir d;
  const auto a = d.run("ZEMOMENU", "{DOWN}{RIGHT}");
  const auto b = d.run("ZEMOMENU", "{DOWN}{RIGHT}");
  EXPECT_EQ(a.screen->pixels(), b.screen->pixels());
}

}  // namespace
}  // namespace voltwise
