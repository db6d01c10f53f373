// Escape leaves every page as M does; each page names itself and declares the keys it answers;
// clicks and the wheel choose entries on the menus and are dropped everywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/page_catalogue.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

bool has_key(const std::vector<KeyButton>& keys, Key key) {
  return std::any_of(keys.begin(), keys.end(), [&](const KeyButton& k) { return k.key == key; });
}

TEST(LeavingKeys, EscapeLeavesEveryPageAsMDoes) {
  for (const PageRoute& p : page_catalogue()) {
    if (p.back_to.empty()) continue;  // the main menu: Escape does nothing there
    SCOPED_TRACE(p.title);
    const auto leave = [&](const char* key) {
      SuiteDir d;
      if (!p.handoff.empty()) d.write("ZEMOPATH.TXT", std::string(p.handoff));
      auto r = d.run(std::string(p.program), std::string(p.keys) + "{IDLE 3}" + key + "{IDLE 3}");
      return std::pair{std::move(r), d.read("ZEMOPATH.TXT")};
    };
    const auto [by_m, file_m] = leave("M");
    const auto [by_escape, file_escape] = leave("{ESC}");
    ASSERT_EQ(by_escape.exit_status, 0) << by_escape.message;
    EXPECT_TRUE(by_m.screen->pixels() == by_escape.screen->pixels());
    EXPECT_EQ(by_escape.outcome.last_program, by_m.outcome.last_program);
    EXPECT_EQ(file_escape, file_m);
    // The page named itself, then what it went back to did.
    ASSERT_GE(by_escape.page_titles.size(), 2u);
    EXPECT_EQ(by_escape.page_titles[by_escape.page_titles.size() - 2], p.title);
    EXPECT_EQ(by_escape.page_titles.back(), p.back_to);
  }
}

TEST(PageKeys, EveryPageOffersItsWayOut) {
  for (const PageRoute& p : page_catalogue()) {
    SCOPED_TRACE(p.title);
    SuiteDir d;
    if (!p.handoff.empty()) d.write("ZEMOPATH.TXT", std::string(p.handoff));
    const auto r = d.run(std::string(p.program), std::string(p.keys) + "{IDLE 3}");
    ASSERT_FALSE(r.page_titles.empty());
    EXPECT_EQ(r.page_titles.back(), p.title);
    EXPECT_TRUE(has_key(r.page_keys, Key::of('M')));
    if (!p.back_to.empty()) {
      EXPECT_TRUE(has_key(r.page_keys, Key::Escape));
    }
    // Every key has its word and says what it does, and the page says what it shows.
    for (const KeyButton& k : r.page_keys) {
      EXPECT_FALSE(k.label().empty());
      EXPECT_FALSE(k.word.empty()) << k.label();
      EXPECT_FALSE(k.does.empty()) << k.label();
    }
    EXPECT_FALSE(r.page.about.empty());
  }
}

TEST(LeavingKeys, EscapeDoesNothingInTheMainMenu) {
  SuiteDir d;
  const auto before = d.run("ZEMOMENU", "{DOWN}{IDLE 2}");
  const auto after = d.run("ZEMOMENU", "{DOWN}{IDLE 2}{ESC}{ESC}{IDLE 2}");
  EXPECT_EQ(after.outcome.kind, SuiteOutcome::Kind::ScriptEnded);
  EXPECT_TRUE(before.screen->pixels() == after.screen->pixels());
  EXPECT_FALSE(has_key(after.page_keys, Key::Escape));
}

TEST(PointerKeys, ClickMovesTheBarAndASecondClickOpens) {
  SuiteDir d;
  // One click on ZENER DIODE (entry 9) moves the bar; the keys would do the same.
  const auto clicked = d.run("ZEMOMENU", "{PICK 9}{IDLE 2}");
  const auto keyed =
      d.run("ZEMOMENU", "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{IDLE 2}");
  EXPECT_EQ(clicked.outcome.kind, SuiteOutcome::Kind::ScriptEnded);
  EXPECT_TRUE(clicked.screen->pixels() == keyed.screen->pixels());
  // A second click (or the second half of a double click) opens it as Enter does.
  const auto opened = d.run("ZEMOMENU", "{PICK 9}{PICK 9}{IDLE 3}");
  EXPECT_EQ(opened.page_titles.back(), "Zener diode");
  EXPECT_EQ(d.read("ZEMOPATH.TXT").substr(0, 6), " 2\n 9\n");
  // Entries past the last and wheel turns past the ends change nothing.
  const auto top = d.run("ZEMOMENU", "{HOME}{IDLE 2}");
  const auto past = d.run("ZEMOMENU", "{HOME}{PICK 29}{PICK 127}{WHEELUP}{WHEELUP}{IDLE 2}");
  EXPECT_TRUE(top.screen->pixels() == past.screen->pixels());
  EXPECT_EQ(past.outcome.kind, SuiteOutcome::Kind::ScriptEnded);
  const auto wheel = d.run("ZEMOMENU", "{HOME}{WHEELDOWN}{WHEELDOWN}{WHEELUP}{IDLE 2}");
  const auto down = d.run("ZEMOMENU", "{HOME}{DOWN}{IDLE 2}");
  EXPECT_TRUE(wheel.screen->pixels() == down.screen->pixels());
  // In the sub-menu, a double click on MAIN MENU goes back.
  const auto back = d.run("ZEMOJ001", "{PICK 6}{PICK 6}{IDLE 3}");
  EXPECT_EQ(back.page_titles.back(), "Main menu");
}

TEST(PointerKeys, PagesNeverSeeThem) {
  for (const PageRoute& p : page_catalogue()) {
    // The menus take clicks and the wheel.
    if (p.back_to.empty() || p.title == "Power supplies") continue;
    SCOPED_TRACE(p.title);
    SuiteDir d;
    if (!p.handoff.empty()) d.write("ZEMOPATH.TXT", std::string(p.handoff));
    const auto plain = d.run(std::string(p.program), std::string(p.keys) + "{IDLE 6}");
    const auto clicked =
        d.run(std::string(p.program),
              std::string(p.keys) + "{IDLE 3}{PICK 0}{WHEELUP}{PICK 3}{WHEELDOWN}{IDLE 3}");
    EXPECT_TRUE(plain.screen->pixels() == clicked.screen->pixels());
    EXPECT_EQ(clicked.page_titles.back(), p.title);
  }
}

}  // namespace
}  // namespace voltwise
