// The host's keys around every page: F1's help over the page and the page put back exactly,
// with no key passed on; F2's reading of the page; and the words every key has.
#include "common/host_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/page_catalogue.h"
#include "common/display/screen_text.h"
#include "platform/headless/key_script.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

// Takes the text by value, so the caller's title is untouched. The cast to unsigned char matters:
// std::toupper is undefined for a negative char.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(Help, OpensOverEveryPageAndGivesThePageBackWithNoKeyPassed) {
  for (const PageRoute& p : page_catalogue()) {
    SCOPED_TRACE(p.title);
    // A new directory for each page keeps one page's hand-off file from reaching the next page's
    // runs.
    SuiteDir d;
    if (!p.handoff.empty()) d.write("ZEMOPATH.TXT", std::string(p.handoff));
    const auto during = (d.path() / "during.txt").string();
    const std::string to_page = std::string(p.keys) + "{IDLE 3}";
    // M closes the help; were it passed on, the page would be left.
    const auto r =
        d.run(std::string(p.program), to_page + "{F1}{IDLE 3}{TEXT " + during + "}M{IDLE 3}");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(r.page_titles.back(), p.title);
    const std::string shown = d.read("during.txt");
    EXPECT_NE(shown.find("HELP: " + upper(std::string(p.title))), std::string::npos) << shown;
    EXPECT_NE(shown.find("PRESS ANY KEY TO GO BACK TO THE PAGE"), std::string::npos);
    EXPECT_EQ(screen_text(*r.screen).find("HELP:"), std::string::npos);
    // A page that stands still between keys comes back pixel for pixel.
    const auto still = d.run(std::string(p.program), to_page);
    // These two runs differ only by 20 more idles, so equal pixels mean the page stands still.
    // Only then must the helped run match, since it idled longer and a moving page would be at
    // another step.
    const auto later = d.run(std::string(p.program), to_page + "{IDLE 20}");
    if (still.screen->pixels() == later.screen->pixels()) {
      EXPECT_TRUE(r.screen->pixels() == still.screen->pixels());
    }
  }
}

// The helped run types + twice, the plain run once. The first + is spent closing the help from the
// third F1; the help from the fourth must be gone before the second + comes, or the page would
// miss it and the pixels differ.
TEST(Help, ManyPressesQuicklyLoseNothingAndPassNoKey) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 2\n 9\n 2\n 4\n");
  // Open, close with F1, open, close with +: the page then takes the next + alone.
  const auto helped = d.run("ZEMOF001", "{IDLE 3}{F1}{F1}{F1}+{F1}{F2}{F8}+{IDLE 3}");
  const auto plain = d.run("ZEMOF001", "{IDLE 3}+{IDLE 3}");
  ASSERT_EQ(helped.exit_status, 0) << helped.message;
  EXPECT_TRUE(helped.screen->pixels() == plain.screen->pixels());
}

TEST(Help, ATapClosesIt) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 2\n 9\n 2\n 4\n");
  // This run idles 9 in all against 3 in the plain one, so the exact comparison needs a page that
  // stands still between keys.
  const auto tapped = d.run("ZEMOF001", "{IDLE 3}{F1}{IDLE 3}{PICK 0}{IDLE 3}");
  const auto plain = d.run("ZEMOF001", "{IDLE 3}");
  EXPECT_TRUE(tapped.screen->pixels() == plain.screen->pixels());
}

TEST(ReadPage, TheZenerPageNamesItsValuesWithUnitsThenItsKeys) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 2\n 9\n 2\n 4\n");
  const auto r = d.run("ZEMOF001", "{IDLE 3}{F2}{IDLE 2}");
  ASSERT_EQ(r.announcements.size(), 1u);
  const std::string& said = r.announcements[0];
  // The current follows from the other values: (6.0 - 4.7) V over 100 ohms is 13 mA, the load
  // takes 4.7 mA, and 8.3 mA is left for the zener.
  for (const char* part :
       {"Zener diode.", "R1 100 ohms", "load R2 1 kilohms", "input 6.0 volts", "zener current 8.3",
        "output 4.7 volts", "Keys: Up, up arrow", "Menu, M or Escape, goes back to the main menu"})
    EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
}

TEST(ReadPage, ValuesAreSpokenAsTheScreenShowsThem) {
  struct Case {
    const char* shown;
    PageValue value;
    const char* spoken;
  };
  // In the resistor form the letter stands at the decimal point and sets the unit: 4K7 is 4.7
  // kilohms, and 1M0 drops its zero. Elsewhere a shown V gives way to the value's own unit, a bare
  // point gains a leading 0, and a blank field is spoken without a unit.
  const Case cases[] = {
      {"470R", {"R1", 1, 1, 6, "", ValueForm::Resistor}, "470 ohms"},
      {"4K7 ", {"R1", 1, 1, 6, "", ValueForm::Resistor}, "4.7 kilohms"},
      {"1M0", {"R1", 1, 1, 6, "", ValueForm::Resistor}, "1 megohms"},
      {" 4.7V", {"zener", 1, 1, 6, "volts"}, "4.7 volts"},
      {" .5", {"REF", 1, 1, 6, "volts"}, "0.5 volts"},
      {"-.7V", {"REF", 1, 1, 6, "volts"}, "-0.7 volts"},
      {"   ", {"REF", 1, 1, 6, "volts"}, "blank"},
      {"DIRECT ", {"mode", 1, 1, 7, "", ValueForm::Text}, "DIRECT"},
  };
  for (const Case& c : cases) EXPECT_EQ(spoken_value(c.shown, c.value), c.spoken) << c.shown;
}

// Three buttons give two groups in table order. The merged group joins its labels with a space and
// still holds both keys.
TEST(KeyWords, MAndEscapeMakeOneMenuKey) {
  const KeyButton table[] = {keys::kPlus, keys::kMenu, keys::kEscape};
  const auto groups = key_groups(table);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].word, "Menu");
  EXPECT_EQ(groups[1].labels, "M Esc");
  EXPECT_EQ(groups[1].keys.size(), 2u);
}

TEST(PageNames, AreTheTitleInLowerCaseWithDashes) {
  EXPECT_EQ(page_name("Parallel port data display/set"), "parallel-port-data-display-set");
  EXPECT_EQ(page_name("Analogue-digital-analogue demo"), "analogue-digital-analogue-demo");
  EXPECT_EQ(page_name(""), "");
}

}  // namespace
}  // namespace voltwise

namespace voltwise {
namespace {

TEST(NoticePage, ATapGoesBackToTheMenu) {
  testing::SuiteDir d;
  // Entry 0 belongs to a program of the family that is not installed.
  const auto tapped = d.run("ZEMOMENU", "{ENTER}{IDLE 2}{PICK 0}{IDLE 2}");
  // Menu, notice and menu again make three titles; the check also keeps the unsigned size() - 2
  // below from wrapping round.
  ASSERT_GE(tapped.page_titles.size(), 3u);
  EXPECT_EQ(tapped.page_titles[tapped.page_titles.size() - 2], "Program not installed");
  EXPECT_EQ(tapped.page_titles.back(), "Main menu");
}

}  // namespace
}  // namespace voltwise

namespace voltwise {
namespace {

TEST(Lesson, StayKeepsTheStudentOnThePageOpenedByName) {
  testing::SuiteDir d;
  HeadlessOptions o;
  o.dir = d.path().string();
  o.open = "zener";
  o.stay = true;
  // M and Escape are both tried after three presses of +. The match with a fresh run below shows
  // that the page starts again with its first values, not merely that the keys are ignored.
  o.keys = "{IDLE 3}+++M{IDLE 3}{ESC}{IDLE 3}";
  const auto stayed = run_headless(o);
  ASSERT_EQ(stayed.exit_status, 0) << stayed.message;
  EXPECT_EQ(stayed.page_titles.back(), "Zener diode");
  o.stay = false;
  o.keys = "{IDLE 3}";
  const auto fresh = run_headless(o);
  EXPECT_TRUE(stayed.screen->pixels() == fresh.screen->pixels());
  // The options still have stay off here, so the same M now leaves for the menu.
  o.keys = "{IDLE 3}M{IDLE 3}";
  EXPECT_EQ(run_headless(o).page_titles.back(), "Main menu");
}

TEST(Lesson, KeysFromALinkAreCheckedBeforeTheyArePlayed) {
  const auto keys = lesson_keys("{DOWN}++{WAIT 1}*");
  ASSERT_TRUE(keys.ok()) << keys.error();
  // The wait is accepted but yields no key: five items in the script become four keys.
  EXPECT_EQ(*keys, (std::vector<Key>{Key::Down, Key::of('+'), Key::of('+'), Key::of('*')}));
  struct Bad {
    std::string script;
    const char* says;
  };
  const Bad bad[] = {
      {"{NOPE}", "not a key script"},
      {"+{SHOT /tmp/x.png}", "may not write files"},
      {"{TEXT /home/x/.bashrc}", "may not write files"},
      {std::string(4097, '+'), "longer than 4096 bytes"},
  };
  for (const Bad& b : bad) {
    const auto refused = lesson_keys(b.script);
    ASSERT_FALSE(refused.ok()) << b.script.substr(0, 20);
    EXPECT_NE(refused.error().find(b.says), std::string::npos) << refused.error();
  }
  // The limit is inclusive: 4096 bytes pass, while the 4097 in the table above are refused.
  EXPECT_TRUE(lesson_keys(std::string(4096, '+')).ok());
}

}  // namespace
}  // namespace voltwise
