// ZEMOMENU: lists every topic of the suite in two columns and hands the chosen one to the
// program that holds it. The only program that ends the suite.
#include "menu/main_menu.h"

#include <array>
#include <string_view>

#include "common/handoff.h"
#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "common/selection_list.h"

namespace voltwise::menu {

namespace {

// Entry text (34 characters), topic digit, blank, program name.
constexpr std::array<std::string_view, 30> kMenuTable = {
    "BASIC COLOUR CODES                0 ZEMOA001", "RESISTOR VALUES AND COLOUR CODES  1 ZEMOA001",
    "RESISTORS IN SERIES AND PARALLEL  2 ZEMOA001", "CAPACITORS IN SERIES AND PARALLEL 3 ZEMOA001",
    "RESISTOR-CAPACITOR CHARGING GRAPH 4 ZEMOA001", "POTENTIOMETERS                    5 ZEMOA001",
    "OHM'S LAW AND RELATIONSHIPS       0 ZEMOB001", "SIMPLE DIODE                      0 ZEMOF001",
    "LIGHT EMITTING DIODE (LED)        1 ZEMOF001", "ZENER DIODE                       2 ZEMOF001",
    "PARALLEL PORT DATA DISPLAY/SET    0 ZEMOE001", "COMPUTER AS FREQUENCY COUNTER     1 ZEMOE001",
    "PULSE INPUT WAVEFORM DISPLAY      2 ZEMOE001", "ANALOGUE INPUT WAVEFORM DISPLAY   3 ZEMOE001",
    "ANALOGUE-DIGITAL-ANALOGUE DEMO    4 ZEMOE001", "DIGITAL SAMPLING AND LOGIC DEMO   5 ZEMOE001",
    "FREQUENCY AND TIME                1 ZEMOB001", "SINE WAVE VALUE RELATIONSHIPS     2 ZEMOB001",
    "2-INPUT LOGIC GATES               0 ZEMOC001", "8-BIT BINARY LOGIC                1 ZEMOC001",
    "BINARY, HEX, DECIMAL CONVERTER    2 ZEMOC001", "BINARY, HEX, DECIMAL TABLE 0-255  3 ZEMOC001",
    "OP.AMPS - MENU                    0 ZEMOG001", "TRANSISTORS - MENU                0 ZEMOD001",
    "POWER SUPPLIES - MENU             0 ZEMOJ001", "DISPLAYS - MENU                   0 ZEMOH001",
    "CAPACITORS - DIFFERENTIATION      0 ZEMOK001", "CAPACITORS - INTEGRATION          1 ZEMOK001",
    "QUIT FROM VOLTWISE PROGRAM                 *", "*",
};

// The inner box stands 3 inside the outer one on each side (173 - 170, 458 - 455, 12 - 9, 33 -
// 30). The seed (171, 10) lies in the ring between them, so it has to move along when either box
// does.
constexpr ListStyle kMenuStyle{
    .title_column = 25,
    .title = "KMT VOLTWISE 2000 PROGRAMS ",
    .outer_a = {170, 9},
    .outer_b = {458, 33},
    .inner_a = {173, 12},
    .inner_b = {455, 30},
    .fill_seed = {171, 10},
    .bottom_column = 28,
    .bottom_tail = "ALSO QUIT PROGRAM",
};

// Escape does nothing here: the suite ends with M, Q or the last entry.
constexpr std::array<KeyButton, 5> kMenuKeys = {
    keys::with(keys::kUp, "Up", "moves the bar up one topic"),
    keys::with(keys::kDown, "Down", "moves the bar down one topic"),
    keys::with(keys::kEnter, "Open", "opens the highlighted topic"),
    KeyButton{Key::of('M'), "Quit", "ends the suite"},
    KeyButton{Key::of('Q'), "Quit", "ends the suite"}};

// Home, End, Page Up and Page Down are named only here, as kMenuKeys has no button for them.
constexpr std::string_view kMenuAbout =
    "The topics of the suite in two columns, with a bar on the one chosen last time. Move the bar "
    "with the arrows, Home, End, Page Up and Page Down (or click an entry), and open the topic "
    "with Enter.";

}  // namespace

// Draws the list first, then takes the last selection from the hand-off file and lets the list run
// until an entry is opened or the user leaves. Leaving or the last entry ends the suite; otherwise
// the choice is written back before control goes to the topic's program.
void run_main_menu(Runtime& rt) {
  Screen& s = rt.screen;
  s.screen_init();
  s.set_colour(15, 1);
  const std::string_view version = "V1.1";
  s.clear_screen();
  draw_frame(s);

  SelectionList list(kMenuTable);
  list.draw_title(s, kMenuStyle, version);
  list.draw_entries(s);
  list.draw_bottom(s, kMenuStyle);

  const HandoffItems read = read_handoff(rt);
  // A selection outside the list is taken to its nearest end.
  int selection = to_integer(numeric_value(read[1]));
  if (selection < 0) selection = 0;
  if (selection > list.last_index()) selection = list.last_index();
  // The port passes through a number and is written back without a range check; the input line in
  // the fourth item goes through as the text it was.
  const float port_number = numeric_value(read[2]);
  const std::string& fourth = read[3];

  list.set_selection(selection);
  list.toggle_bar(s);

  rt.show_page({"Main menu", kMenuKeys, kMenuAbout});
  if (list.run(rt, SelectionList::Escape::Ignored) == SelectionList::Outcome::Leave)
    rt.end_program();
  const int chosen = list.selection();
  // The quit row has no topic digit or program name, so it must be caught before topic_of and
  // program_of are asked, and end_program must not come back here.
  if (chosen == list.last_index()) rt.end_program();
  // This has to precede switch_program, as the next program reads its topic from the first item.
  // The second item is what puts the bar back on this entry next time.
  write_handoff(rt, {number_text(static_cast<float>(list.topic_of(chosen))),
                     number_text(static_cast<float>(chosen)), number_text(port_number), fourth});
  std::string_view title =
      std::string_view(list.row(chosen)).substr(0, static_cast<std::size_t>(list.width()));
  // Cuts the padding: "SIMPLE DIODE" ends at index 11, so 12 characters stay. On an all-blank row
  // find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty title.
  title = title.substr(0, title.find_last_not_of(' ') + 1);
  rt.switch_program(list.program_of(chosen), title);
}

}  // namespace voltwise::menu
