// ZEMOF001: loads the zener table and the two resistor tables, learns its topic and port from
// the hand-off file, clears the port's outputs and opens the topic's page.
#include "diode/startup.h"

#include <cmath>
#include <string>
#include <string_view>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "common/topic_pages.h"
#include "diode/module.h"

namespace voltwise::diode {

namespace {

constexpr std::array<std::string_view, kZenerCount> kZenerVoltages = {
    "2.4", "2.7", "3.0", "3.3", "3.6", "3.9", "4.3", "4.7",
    "5.1", "5.6", "6.2", "6.8", "7.5", "8.2", "9.1", "10.0"};

// The page of each topic number (the hand-off file's first item).
constexpr std::array<PageFunction<Module>, 3> kTopicPages = {show_simple_diode_page, show_led_page,
                                                             show_zener_page};

constexpr const char* kNamesFile = "ZEMORES1";
constexpr const char* kValuesFile = "ZEMORES2";

// Names: each item followed by six blanks, cut to 12 characters.
void load_resistor_labels(Runtime& rt, Module& m) {
  rt.open_text_file(kNamesFile, FileMode::Read);
  for (auto& label : m.resistor_labels) label = (rt.read_item() + "      ").substr(0, 12);
  rt.close_files();
}

// The range a resistor can have. The pages divide by the values and by sums and products of
// them, so a value must be finite and well away from 0 (a value beyond the single-precision range
// reads as the largest one, and a tiny one would make the quotients overflow).
constexpr float kLeastOhms = 0.01f, kMostOhms = 100e9f;

// Values in ohms.
void load_resistor_values(Runtime& rt, Module& m) {
  rt.open_text_file(kValuesFile, FileMode::Read);
  for (int k = 1; k <= kResistorCount; ++k) {
    const std::string item = rt.read_item();
    const float value = numeric_value(item);
    if (!(value >= kLeastOhms && value <= kMostOhms))
      rt.fail(std::string(kValuesFile) + ": item " + std::to_string(k) + " (\"" + item +
              "\") is not a resistance from 0.01 ohm to 100 gigohm");
    m.resistor_values[static_cast<std::size_t>(k - 1)] = value;
  }
  rt.close_files();
}

}  // namespace

void run_module(Runtime& rt) {
  Screen& s = rt.screen;
  s.screen_init();
  s.set_colour(15, 1);
  clear_inner_area(s);
  s.locate(10, 35);
  s.print_text("SETTING UP", Break::Yes);

  Module m;
  for (std::size_t k = 0; k < kZenerVoltages.size(); ++k) m.zener_voltages[k] = kZenerVoltages[k];
  load_resistor_labels(rt, m);
  load_resistor_values(rt, m);

  draw_frame(s);
  s.locate(10, 35);
  s.print_text("          ", Break::Yes);

  m.handoff = read_handoff(rt);
  const float topic = numeric_value(m.handoff[0]);
  // A port number outside 0 to 2 has no port: it falls back to the first one.
  m.port_number = index_in_range(numeric_value(m.handoff[2]), 2);
  m.data_register = static_cast<int>(numeric_value(kPortTexts[m.port_number]));
  rt.port_write(m.data_register, 0);

  if (const auto page = page_of_topic(kTopicPages, topic)) page(rt, m);
  return_to_menu(rt, m);
}

}  // namespace voltwise::diode
