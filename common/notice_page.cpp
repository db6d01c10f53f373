#include "common/notice_page.h"

#include <array>
#include <string>

#include "common/page_drawing.h"
#include "common/page_keys.h"
#include "common/runtime.h"

namespace voltwise {

namespace {

// Any key goes back; these are the ones offered on screen.
constexpr std::array<KeyButton, 3> kNoticeKeys = {
    keys::with(keys::kEnter, "Menu", "goes back to the main menu"), keys::kEscape, keys::kMenu};

// The column that centres a text of `length` characters on the 80-column grid.
int centred(std::size_t length) { return 41 - static_cast<int>(length + 1) / 2; }

}  // namespace

void show_missing_program_notice(Runtime& rt, std::string_view program, std::string_view topic) {
  Screen& s = rt.screen;
  s.screen_init();
  s.set_colour(15, 1);
  s.clear_screen();
  draw_frame(s);

  // The title in a grey band, as the menu shows its own.
  const std::string_view title = topic.empty() ? program : topic;
  const int column = centred(title.size());
  print_at(s, 2, column, 14, title, Break::Yes);
  const int left_px = 8 * (column - 1), right_px = left_px + 8 * static_cast<int>(title.size()) - 1;
  s.set_colour(15);
  s.draw_box({left_px - 20, 9}, {right_px + 20, 33}, 15);
  s.draw_box({left_px - 17, 12}, {right_px + 17, 30}, 15);
  s.flood_fill({left_px - 19, 10}, 7, 15);

  constexpr std::string_view kBelongs = "THIS TOPIC BELONGS TO ANOTHER PROGRAM OF THE FAMILY,";
  print_at(s, 9, centred(kBelongs.size()), 11, kBelongs, Break::Yes);
  const std::string line = "PROGRAM " + std::string(program) + ", WHICH IS NOT INSTALLED.";
  const int line_column = centred(line.size());
  print_at(s, 11, line_column, 11, "PROGRAM ");
  print_at(s, 11, line_column + 8, 14, program);
  print_at(s, 11, line_column + 8 + static_cast<int>(program.size()), 11,
           ", WHICH IS NOT INSTALLED.", Break::Yes);

  constexpr std::string_view kPress = "PRESS ANY KEY FOR THE MENU";
  print_at(s, 23, centred(kPress.size()), 14, kPress, Break::Yes);
  s.locate(1, 1);
  rt.show_page({"Program not installed", kNoticeKeys,
                "This topic belongs to another program of the family, which is not installed. "
                "Any key, a click or a tap goes back to the menu."});
  // A click or tap anywhere on the picture is a key too.
  const PixelRect whole{0, 0, kScreenWidth, kScreenHeight};
  rt.set_entries(std::span(&whole, 1));
  rt.wait_key();
  rt.set_entries({});
}

}  // namespace voltwise
