// The window's title with its passing notes: a note shows the title as it stood when the note
// came, for four seconds, and the title then follows the page again.
#include "platform/sdl/title_bar.h"

#include <gtest/gtest.h>

namespace voltwise {
namespace {

using Clock = TitleBar::Clock;
using std::chrono::milliseconds;

TEST(TitleBar, ANoteHoldsTheTitleAsItStoodUntilItsTimeIsUp) {
  TitleBar bar;
  const Clock::time_point t0{};
  EXPECT_EQ(bar.title(Held::No, Recording::No, t0), "Voltwise");
  bar.set_page("Zener diode");
  EXPECT_EQ(bar.title(Held::Paused, Recording::No, t0), "Voltwise - Zener diode - paused");
  EXPECT_FALSE(bar.deadline());

  bar.note("saved /p/a.png", Held::No, Recording::No, t0);
  EXPECT_EQ(bar.deadline(), t0 + TitleBar::kNoteLasts);
  // A pause, a recording's mark or a new page while the note shows leave the note's title be.
  bar.set_page("Main menu");
  const auto just_before = t0 + TitleBar::kNoteLasts - milliseconds(1);
  EXPECT_EQ(bar.title(Held::Paused, Recording::MarkInTitle, just_before),
            "Voltwise - Zener diode - saved /p/a.png");
  // At its end the title is the page's as it is now.
  EXPECT_EQ(bar.title(Held::Paused, Recording::MarkBesidePicture, t0 + TitleBar::kNoteLasts),
            "Voltwise - Main menu - paused - recording");
  EXPECT_FALSE(bar.deadline());

  // A second note takes the first one's place, with its own four seconds; clearing ends it.
  bar.note("one", Held::No, Recording::No, t0);
  bar.note("two", Held::No, Recording::No, t0 + milliseconds(3000));
  EXPECT_EQ(bar.title(Held::No, Recording::No, t0 + milliseconds(5000)),
            "Voltwise - Main menu - two");
  bar.clear_note();
  EXPECT_EQ(bar.title(Held::No, Recording::No, t0 + milliseconds(5000)), "Voltwise - Main menu");
}

}  // namespace
}  // namespace voltwise
