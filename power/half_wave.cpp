// Topic 1: the half-wave rectifier page, on the shared rectifier frame.
#include <array>

#include "common/page_drawing.h"
#include "power/drawing.h"
#include "power/module.h"
#include "power/rectifier.h"

namespace voltwise::power {

namespace {

// The row with 12 V is a fixed worked example: 12 x 1.414 - 0.7 = 16.268, shown as 16.3V. It must
// be edited by hand if the factor or offset in kHalfWave changes.
constexpr std::array<TextCell, 13> kTexts = {{
    {2, 26, 10, "HALF-WAVE RECTIFIER"},
    {3, 21, 14, "PEAK OUTPUT Vdc = Vac x 1.414"},
    {4, 16, 11, "(MINUS THE DIODE DROP OF TYPICALLY 0.7V)"},
    {6, 22, 14, "MAX OUTPUT Idc = Iac x 0.28"},
    {9, 18, 14, "Peak Vdc = 12 x 1.414 - 0.7 = 16.3V"},
    {2, 3, 14, "T-F SEC Vac"},
    {14, 21, 11, "PRI"},
    {14, 49, 14, "RL"},
    {11, 47, 15, "Vdc"},
    {11, 33, 14, "a"},
    {11, 39, 14, "k"},
    {17, 47, 15, "0V"},
    {19, 19, 10, "         RIPPLE Hz = AC Hz"},
}};

// The 13-turn secondary is wiped by redrawing it in colour 0, and a 9-turn one is drawn a row
// lower. Its y is 14 * 11 + 7 = 161, so its leads fall at 157 and 161 + 63 - 3 = 221, the heights
// of the two rails in draw_circuit. The wipe must use the same 13 turns and position, or parts of
// the old winding would remain.
void draw_transformer_part(Screen& s, Module& st) {
  draw_transformer(s, st, 28, 10);
  st.winding_colour = 0;
  st.turns = 13;
  draw_secondary_winding(s, st, 28, 10);
  st.winding_colour = 15;
  st.turns = 9;
  draw_secondary_winding(s, st, 28, 11);
  voltage_arrow(s, 252, 160, 218);
  print_at(s, 11, 29, 11, "SEC");
  print_at(s, 14, 31, 14, "Vac");
}

void draw_circuit(Screen& s, Module&) {
  polyline(s, {{270, 147}, {290, 157}, {270, 167}, {270, 147}}, 14);
  s.flood_fill({271, 157}, 14, 14);
  s.fill_box({290, 147}, {292, 167}, 14);
  // The load resistor runs from y 158 to 220, just inside the rails at 157 and 221.
  polyline(s,
           {{376, 158},
            {376, 182},
            {380, 184},
            {372, 188},
            {380, 192},
            {372, 196},
            {380, 200},
            {376, 202},
            {376, 220}},
           11);
  s.draw_line({240, 157}, {270, 157}, 14);
  s.draw_line({292, 157}, {388, 157}, 14);
  junction_dot(s, {376, 157});
  junction_dot(s, {376, 221});
  s.draw_line({240, 221}, {388, 221}, 14);
}

// Factor and offset are ten times the 1.414 and 0.7 of middle_text, which gives tenths of a volt:
// 12 V makes 169.68 - 7 = 162.68. The example is marked InTexts because kTexts already holds it.
// There is no step after the capacitor, as the arrow and winding labels are drawn with the
// transformer and RL is in kTexts.
constexpr RectifierPage kHalfWave{
    .title = "Half-wave rectifier",
    .about =
        "A half-wave rectifier: one diode passes only the positive half of each cycle. "
        "C adds a smoothing capacitor and the calculator gives the peak DC voltage for an "
        "AC voltage.",
    .rectification = Rectification::HalfWave,
    .window_start = 45,
    .window_on = WindowOn::Phase,
    .capacitor_y = 168,
    .factor = 14.14f,
    .offset = -7,
    .calc_column = 18,
    .cut_width = 38,
    .middle_text = " x 1.414 - 0.7 =",
    .tail_text = "V         ",
    .calc_colour = 11,
    .capacitor_hint = "TYPICALLY 4700 F x Idc",
    .circuit_box_bottom = 248,
    .example = ExampleLine::InTexts,
    .texts = kTexts,
    .draw_transformer_part = draw_transformer_part,
    .draw_after_capacitor = nullptr,
    .draw_circuit = draw_circuit,
};

}  // namespace

// Hands out the same table that show_half_wave_page draws from, so the two cannot differ.
const RectifierPage& half_wave_page() { return kHalfWave; }

void show_half_wave_page(Runtime& rt, Module& st) { show_rectifier_page(rt, st, kHalfWave); }

}  // namespace voltwise::power
