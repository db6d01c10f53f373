// Pages opened by name (--open): every page of the catalogue, reached as if chosen from the menu
// so that M leads back the usual way; names in other spellings and bad names. And the runner's
// options around worksheets: --shot-size, --shot's .png, {WAIT s}, and runs that repeat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/page_catalogue.h"
#include "common/display/screen_text.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;
namespace fs = std::filesystem;

// Item i (0-based) of a hand-off file, its blanks left out.
std::string handoff_item(const std::string& text, int i) {
  std::size_t at = 0;
  for (int k = 0; k < i; ++k) at = text.find('\n', at) + 1;
  std::string item = text.substr(at, text.find('\n', at) - at);
  std::erase(item, ' ');
  return item;
}

HeadlessResult open_page(const SuiteDir& d, const std::string& name, const std::string& keys = "",
                         HeadlessOptions::Handoff handoff = HeadlessOptions::Handoff::File) {
  HeadlessOptions o;
  o.dir = d.path().string();
  o.open = name;
  o.keys = keys;
  o.handoff = handoff;
  return run_headless(o);
}

TEST(OpenByName, EveryPageOpensAndMLeadsBackAsFromTheMenu) {
  for (const PageRoute& page : page_catalogue()) {
    const std::string name = page_name(page.title);
    SCOPED_TRACE(name);
    SuiteDir d;
    const HeadlessResult opened = open_page(d, name);
    ASSERT_EQ(opened.exit_status, 0) << opened.message;
    EXPECT_EQ(opened.page_titles.back(), page.title);
    // The menu wrote what it writes when the student chooses the entry (power pages: its entry).
    if (page.choices.empty()) continue;
    EXPECT_EQ(handoff_item(d.read("ZEMOPATH.TXT"), 1), std::to_string(page.choices.front()));
    const HeadlessResult back = open_page(d, name, "M");
    ASSERT_EQ(back.exit_status, 0) << back.message;
    EXPECT_EQ(back.page_titles.back(), page.back_to);
  }
}

TEST(OpenByName, SpellingsAndStarts) {
  struct Case {
    const char* name;
    const char* title;
  };
  for (const Case& c : {Case{"zener-diode", "Zener diode"}, Case{"zener", "Zener diode"},
                        Case{"Zener Diode", "Zener diode"}, Case{"  ZENER_diode ", "Zener diode"},
                        Case{"transformer", "Transformer principle"},
                        Case{"computer-as-frequency-counter", "Computer as frequency counter"},
                        Case{"parallel-port-data-display-set", "Parallel port data display/set"},
                        Case{"power-supplies", "Power supplies"}, Case{"main-menu", "Main menu"},
                        Case{"full-wave-bridge", "Full-wave bridge rectifier"}}) {
    const auto page = find_page(c.name);
    ASSERT_TRUE(page.ok()) << c.name << ": " << page.error();
    EXPECT_EQ((*page)->title, c.title) << c.name;
  }
}

TEST(OpenByName, BadNamesGiveOneLineListingTheNamesAndWriteNothing) {
  SuiteDir d;
  const std::string handoff = d.read("ZEMOPATH.TXT");
  for (const char* name : {"", "   ", "nothing", "power", "full-wave", "zener-diode-x", "-"}) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    HeadlessOptions o;
    o.dir = d.path().string();
    o.open = name;
    o.shot = (d.path() / "x.png").string();
    const HeadlessResult r = run_headless(o);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("computer-as-frequency-counter, "), std::string::npos) << r.message;
    EXPECT_FALSE(d.exists("x.png"));
  }
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), handoff);
  // A program and a page together are one too many.
  HeadlessOptions o;
  o.dir = d.path().string();
  o.open = "zener";
  o.program = "ZEMOF001";
  EXPECT_EQ(run_headless(o).exit_status, 2);
}

// The command-line runner's way: the hand-off file is read, never written, so the same command
// gives the same picture whatever ran before it.
TEST(OpenByName, KeptHandoffRunsRepeatAndLeaveTheFileAlone) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 0\n 3\n 1\n 2\n");
  const std::string before = d.read("ZEMOPATH.TXT");
  const auto kept = HeadlessOptions::Handoff::Kept;
  // Into the counter, back to the menu (its bar on the counter), on to the oscilloscope:
  // everything the programs write stays in the run.
  const HeadlessResult first = open_page(d, "computer", "M{DOWN}{DOWN}{ENTER}", kept);
  ASSERT_EQ(first.exit_status, 0) << first.message;
  EXPECT_EQ(first.page_titles.back(), "Analogue input waveform display");
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), before);
  const HeadlessResult again = open_page(d, "computer", "M{DOWN}{DOWN}{ENTER}", kept);
  EXPECT_EQ(again.screen->pixels(), first.screen->pixels());
  EXPECT_EQ(d.read("ZEMOPATH.TXT"), before);
  // The port the file names is the one the counter uses (&H278 is the second).
  const HeadlessResult counter = open_page(d, "computer", "", kept);
  EXPECT_NE(voltwise::screen_text(*counter.screen).find("&H278"), std::string::npos);
}

TEST(RunnerOptions, ShotSizeShotNameAndWait) {
  SuiteDir d;
  HeadlessOptions o;
  o.dir = d.path().string();
  o.open = "zener";
  o.shot = (d.path() / "big.png").string();
  o.shot_size = "1280x960";
  o.keys = "{SHOT " + (d.path() / "step.png").string() + "}";
  ASSERT_EQ(run_headless(o).exit_status, 0);
  for (const char* name : {"big.png", "step.png"}) {
    // The header's width and height.
    std::ifstream in(d.path() / name, std::ios::binary);
    char header[24] = {};
    in.read(header, sizeof header);
    const auto be32 = [&](int at) {
      return (static_cast<unsigned char>(header[at]) << 24) |
             (static_cast<unsigned char>(header[at + 1]) << 16) |
             (static_cast<unsigned char>(header[at + 2]) << 8) |
             static_cast<unsigned char>(header[at + 3]);
    };
    EXPECT_EQ(be32(16), 1280u) << name;
    EXPECT_EQ(be32(20), 960u) << name;
  }

  struct Bad {
    const char* shot;
    const char* size;
    const char* keys;
    const char* says;
  };
  for (const Bad& b :
       {Bad{"x.jpg", "", "", "ends in .png"}, Bad{"x", "", "", "ends in .png"},
        Bad{"x.png", "0x0", "", "--shot-size 0x0"},
        Bad{"x.png", "99999x99999", "", "--shot-size 99999x99999"},
        Bad{"x.png", "1280", "", "--shot-size \"1280\""},
        Bad{"x.png", "1280xabc", "", "--shot-size \"1280xabc\""},
        Bad{"x.png", "", "{SHOT y.gif}", "ends in .png"},
        Bad{"x.png", "", "{WAIT -1}", "{WAIT -1}"}, Bad{"x.png", "", "{WAIT 1e9}", "{WAIT 1e9}"},
        Bad{"x.png", "", "{WAIT ten}", "{WAIT ten}"}, Bad{"x.png", "", "{WAIT}", "{WAIT}"}}) {
    SCOPED_TRACE(std::string(b.shot) + " " + b.size + " " + b.keys);
    HeadlessOptions bad;
    bad.dir = d.path().string();
    bad.open = "zener";
    bad.shot = (d.path() / b.shot).string();
    bad.shot_size = b.size;
    bad.keys = b.keys;
    const HeadlessResult r = run_headless(bad);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.message.find(b.says), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists(d.path() / b.shot));
  }
}

// {WAIT s} is s seconds of the run's clock on any page, however often the page looks for a key:
// one that waits for keys, one that moves at 60 passes a second, and the frequency counter,
// which looks once a gate (1.044 s), so its run ends at the first look after the wait.
TEST(RunnerOptions, WaitIsSecondsOfTheRunsClockOnAnyPage) {
  struct Case {
    const char* page;
    double slack_s;
  };
  for (const Case& c : {Case{"zener", 0.01}, Case{"transformer", 0.05}, Case{"computer", 1.1}}) {
    SCOPED_TRACE(c.page);
    SuiteDir d;
    const HeadlessResult none = open_page(d, c.page, "");
    const HeadlessResult waited = open_page(d, c.page, "{WAIT 2.5}");
    ASSERT_EQ(waited.exit_status, 0) << waited.message;
    const double s = static_cast<double>(waited.elapsed_us - none.elapsed_us) / 1e6;
    EXPECT_GE(s, 2.5);
    EXPECT_LT(s, 2.5 + c.slack_s);
  }
}

}  // namespace
}  // namespace voltwise
