// The frame the three rectifier pages share: common texts and boxes, the input and output
// plots, the smoothing capacitor with its three demonstration states, the peak-voltage
// calculator and the key loop. Each page supplies its parameters as a table.
#pragma once

#include <span>
#include <string_view>

#include "common/page_drawing.h"
#include "common/runtime.h"
#include "power/module.h"

namespace voltwise::power {

enum class Rectification { HalfWave, FullWave };

// Where the charging window is measured: on the phase, or on the phase mod 180.
enum class WindowOn { Phase, HalfCycle };

// How row 9 shows the example for 12 V on entry: as a text of the page's table, or as the
// calculator's own line.
enum class ExampleLine { InTexts, Calculated };

struct RectifierPage {
  std::string_view title;
  std::string_view about = {};  // what the page shows, for its help
  Rectification rectification = Rectification::HalfWave;
  int window_start = 45;
  WindowOn window_on = WindowOn::Phase;
  int capacitor_y = 168;
  float factor = 14.14f;  // k1
  float offset = -7;      // k0
  int calc_column = 18;
  int cut_width = 38;
  std::string_view middle_text;
  std::string_view tail_text;
  Colour calc_colour = 11;
  std::string_view capacitor_hint;
  int circuit_box_bottom = 248;
  ExampleLine example = ExampleLine::InTexts;

  // The page's own texts, printed after the common ones.
  std::span<const TextCell> texts;
  // Drawn before the capacitor is prepared: the transformer and its labels.
  void (*draw_transformer_part)(Screen&, Module&) = nullptr;
  // Drawn after the capacitor is prepared and before the boxes; may be empty.
  void (*draw_after_capacitor)(Screen&, Module&) = nullptr;
  // Diodes, load, wires and junction dots.
  void (*draw_circuit)(Screen&, Module&) = nullptr;
};

// Each page's parameters and drawing.
const RectifierPage& half_wave_page();
const RectifierPage& bi_phase_page();
const RectifierPage& bridge_page();

// Runs a rectifier page until M or m.
void show_rectifier_page(Runtime& rt, Module& st, const RectifierPage& page);

// The steps of the frame, for the pages' tests and the benchmarks.
void prepare_capacitor_image(Screen& s, Module& st);
void put_capacitor(Screen& s, const Module& st, const RectifierPage& page);
void advance_smoothing(Screen& s, Module& st, const RectifierPage& page);
void redraw_waveforms(Screen& s, Module& st, const RectifierPage& page);
void dc_voltage_calc(Screen& s, const RectifierPage& page, float volts);
// The calculation line of row 9 for `volts`, cut to the page's width.
std::string calculation_line(const RectifierPage& page, float volts);

}  // namespace voltwise::power
