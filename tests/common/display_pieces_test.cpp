// Small pieces the window and the browser share: the palette as a display's pixels, the page's
// title, and what a click or tap on a selection list chooses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/display/entry_pointer.h"
#include "common/display/packed_palette.h"
#include "common/display/page_title.h"

namespace voltwise {
namespace {

TEST(PackedPalette, ChannelsGoWhereTheLayoutSaysAndColourZeroIsTheBackground) {
  struct Case {
    PixelLayout layout;
    int background;
    std::uint32_t zero, light_red;  // colours 0 and 12 (FF 55 55)
  };
  // The last row can be worked by hand: white puts FF at bits 0, 10 and 20, and FF + 3FC00 +
  // FF00000 is 0FF3FCFF. Background 17 keeps its low four bits, 1, and so gives blue. Colour 12
  // depends on the layout alone, whatever the background.
  const Case cases[] = {
      {kArgbLayout, 0, 0xFF000000u, 0xFFFF5555u},
      {kArgbLayout, 1, 0xFF0000AAu, 0xFFFF5555u},
      {kRgbaBytesLayout, 1, 0xFFAA0000u, 0xFF5555FFu},
      {kRgbaBytesLayout, 6, 0xFF0055AAu, 0xFF5555FFu},            // brown AA 55 00
      {kArgbLayout, 17, 0xFF0000AAu, 0xFFFF5555u},                // the background's low four bits
      {PixelLayout{0, 10, 20, 0}, 15, 0x0FF3FCFFu, 0x055154FFu},  // any places, no alpha
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "background " << c.background << ", red at " << c.layout.red_shift);
    const PackedPalette p = packed_palette(c.background, c.layout);
    EXPECT_EQ(p[0], c.zero);
    EXPECT_EQ(p[12], c.light_red);
  }
  // The canvas's bytes in memory: red, green, blue, alpha.
  const PackedPalette canvas = packed_palette(0, kRgbaBytesLayout);
  unsigned char bytes[4];
  // Copying the bytes out checks their order in memory, which the shifts alone don't settle: brown
  // is the number FF0055AA, and a little-endian machine stores it as AA 55 00 FF.
  std::memcpy(bytes, &canvas[6], 4);
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}),
            (std::vector<int>{0xAA, 0x55, 0x00, 0xFF}));
}

TEST(PageTitle, NameHoldRecordingAndNote) {
  struct Case {
    std::string page;
    Held held;
    Recording recording;
    std::string note, title;
  };
  // Parts are joined by " - " in a fixed order: name, page, hold, recording, note; an empty part
  // leaves no separator behind. The three escaped bytes are the UTF-8 form of a filled circle, put
  // in front only for MarkInTitle.
  const Case cases[] = {
      {"", Held::No, Recording::No, "", "Voltwise"},
      {"MAIN MENU", Held::No, Recording::No, "", "Voltwise - MAIN MENU"},
      {"ZENER DIODE", Held::Paused, Recording::No, "", "Voltwise - ZENER DIODE - paused"},
      {"LED", Held::No, Recording::MarkBesidePicture, "", "Voltwise - LED - recording"},
      {"LED", Held::Paused, Recording::MarkInTitle, "",
       "\xE2\x97\x8F Voltwise - LED - paused - recording"},
      {"LED", Held::No, Recording::No, "saved /tmp/a.png", "Voltwise - LED - saved /tmp/a.png"},
      {"", Held::No, Recording::MarkInTitle, "recording saved to x.gif",
       "\xE2\x97\x8F Voltwise - recording - recording saved to x.gif"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_title(c.page, c.held, c.recording, c.note), c.title);
}

TEST(PicturePoint, EdgesOfTheShownPicture) {
  const ShownArea area{100, 50, 1280, 700};  // twice the picture's size
  struct Case {
    double x, y;
    std::optional<Point> at;
  };
  // Each point is moved by the area's corner, then halved and rounded down: 101.9 gives 0.95, so
  // column 0, and 1379.9 gives 639.95, so column 639. The left and top edges belong to the
  // picture, the right and bottom don't. 99.9 gives -0.05, which must not be cut to column 0.
  const Case cases[] = {
      {100, 50, Point{0, 0}},           {101.9, 51.9, Point{0, 0}}, {102, 52, Point{1, 1}},
      {1379.9, 749.9, Point{639, 349}}, {1380, 400, std::nullopt},  {99.9, 400, std::nullopt},
      {500, 49.9, std::nullopt},        {500, 750, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(picture_point(c.x, c.y, area), c.at);
  }
  // An area without width has no scale to divide by, so it gives no point.
  EXPECT_EQ(picture_point(0, 0, ShownArea{0, 0, 0, 10}), std::nullopt);
}

// Two entries of a menu, in picture pixels; the picture is shown at its own size at (0, 0).
const std::vector<PixelRect> kMenu = {{100, 40, 200, 14}, {100, 54, 200, 14}};
// With the picture at its own size in the corner, press positions in the tests below are picture
// pixels and compare directly with the entries.
const ShownArea kArea{0, 0, kScreenWidth, kScreenHeight};

EntryPointer::Press at(double x, double y, double t_ms, int clicks = 1) {
  return {x, y, kArea, t_ms, clicks};
}

// Presses come a second apart so that none counts as half of a double. The entries exclude their
// far edges: (299, 67) is the last pixel of entry 1, and x = 300 is already beside it.
TEST(EntryPointer, APressChoosesTheEntryUnderIt) {
  EntryPointer pointer;
  EXPECT_EQ(pointer.press(at(150, 45, 0)), std::nullopt);  // no list
  pointer.set_entries(kMenu);
  EXPECT_EQ(pointer.press(at(150, 45, 1000)), 0);
  EXPECT_EQ(pointer.press(at(299, 67, 2000)), 1);
  EXPECT_EQ(pointer.press(at(300, 60, 3000)), std::nullopt);  // beside the entries
  EXPECT_EQ(pointer.press(at(700, 60, 4000)), std::nullopt);  // outside the picture
  pointer.set_entries({});
  EXPECT_FALSE(pointer.has_entries());
  EXPECT_EQ(pointer.press(at(150, 45, 5000)), std::nullopt);
}

// A press is dropped when a new list came since the first press and it is the second of a double,
// by the device's count or by being near enough in less than 400 ms: 399 is dropped, 400 chooses.
// In the triple click the third press is 500 ms from the first; measured from the second, 200 ms,
// it would be dropped.
TEST(EntryPointer, TheSecondHalfOfADoubleIsDroppedOnlyWhenTheListWentAway) {
  struct Step {
    const char* what;
    EntryPointer::Press press;
    bool new_list_before;  // the first half opened something: a new list came
    std::optional<int> chosen;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a double click that opened an entry",
       {{"first", at(150, 45, 0), false, 0}, {"second", at(150, 45, 300, 2), true, std::nullopt}}},
      {"a double click on a list that stayed (the first only moved the bar)",
       {{"first", at(150, 45, 0), false, 0}, {"second", at(150, 45, 300, 2), false, 0}}},
      {"a double tap that opened an entry (the device counted none)",
       {{"first", at(150, 45, 0), false, 0}, {"second", at(160, 50, 399), true, std::nullopt}}},
      {"a second tap too late for a double tap",
       {{"first", at(150, 45, 0), false, 0}, {"second", at(150, 45, 400), true, 0}}},
      {"a second tap too far for a double tap",
       {{"first", at(150, 45, 0), false, 0}, {"second", at(180, 60, 100), true, 1}}},
      {"a triple click keeps the first click's time",
       {{"first", at(150, 45, 0), false, 0},
        {"second", at(150, 45, 300, 2), false, 0},
        {"third", at(150, 45, 500), true, 0}}},
      {"a press outside the entries still begins a double",
       {{"first", at(20, 20, 0), false, std::nullopt},
        {"second", at(150, 45, 100, 2), true, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryPointer pointer;
    pointer.set_entries(kMenu);
    for (const Step& s : c.steps) {
      // The same entries are set again, so what counts as a new list is the call, not a change in
      // its contents. It must come before the press it affects.
      if (s.new_list_before) pointer.set_entries(kMenu);
      EXPECT_EQ(pointer.press(s.press), s.chosen) << s.what;
    }
  }
}

}  // namespace
}  // namespace voltwise
