// ZEMOE001: the computer-interfacing module. Loads its bit table, takes the topic, port and
// input line from the hand-off file, clears the port's outputs and opens one page.
#include "interface/startup.h"

#include <array>
#include <string>
#include <utility>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "common/topic_pages.h"
#include "interface/module.h"

namespace voltwise::interface {

namespace {

constexpr const char* kBitTableFile = "ZEMOBIN";

// The page of each topic number (the hand-off file's first item).
constexpr std::array<PageFunction<Module>, 6> kTopicPages = {
    show_port_display_page,   show_frequency_counter_page, show_pulse_recorder_page,
    show_analogue_scope_page, show_converter_demo_page,    show_logic_demo_page};

// An entry as the pages use it: eight digits 0 or 1 with single blanks between, so that each
// digit stands under its bit number and can be read back from its place.
bool is_bit_row(const std::string& entry) {
  if (entry.size() != 15) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    const char c = entry[i];
    if (i % 2 == 0 ? c != '0' && c != '1' : c != ' ') return false;
  }
  return true;
}

void load_tables(Runtime& rt, Module& m) {
  rt.open_text_file(kBitTableFile, FileMode::Read);
  for (std::size_t v = 0; v < m.bit_text.size(); ++v) {
    std::string entry = rt.read_item();
    if (!is_bit_row(entry))
      rt.fail(std::string(kBitTableFile) + ": item " + std::to_string(v + 1) +
              " is not eight digits 0 or 1 separated by single blanks");
    m.bit_text[v] = std::move(entry);
  }
  rt.close_files();

  m.line_markers = {"        *  ", "      *    ", "    *      ", "  *        ", "*         "};
  float step = 1;
  for (int i = 10; i >= 0; --i, step /= 2) m.scale_steps[static_cast<std::size_t>(i)] = step;
  step = 1;
  for (int i = 11; i <= 21; ++i, step *= 2) m.scale_steps[static_cast<std::size_t>(i)] = step;
}

}  // namespace

void run_module(Runtime& rt) {
  Module m;
  Screen& s = rt.screen;
  s.screen_init();
  s.set_colour(15, 1);
  clear_inner_area(s);
  s.locate(10, 35);
  s.print_text("SETTING UP", Break::Yes);
  draw_frame(s);

  load_tables(rt, m);
  s.locate(10, 35);
  s.print_text("          ", Break::Yes);

  m.handoff = read_handoff(rt);
  const float topic = numeric_value(m.handoff[0]);
  // A port number or input line outside its range is taken as 0 (the first port, input 0)
  // before it reaches the port or a line mask; the hand-off file gets the value in force.
  select_port(m, index_in_range(numeric_value(m.handoff[2]), 2));
  rt.port_write(m.base_address, 0);
  m.active_line = index_in_range(numeric_value(m.handoff[3]), 4);

  try {
    if (const auto page = page_of_topic(kTopicPages, topic)) page(rt, m);
    return_to_menu(rt, m);
  } catch (const SwitchProgram&) {
    throw;  // the outputs are cleared on the way
  } catch (const ScriptEnded&) {
    throw;  // a scripted run stops to be looked at, with the page's outputs as they stand
  } catch (...) {
    // The window closed, or the hand-off file could not be written: the outputs go to 0 all
    // the same. A port that fails here has already said so.
    try {
      clear_outputs(rt, m);
    } catch (const PortError&) {
    } catch (const ProgramFailure&) {
    }
    throw;
  }
}

}  // namespace voltwise::interface
