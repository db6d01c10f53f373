// Topic 2: the full-wave bi-phase (centre-tapped) rectifier page, on the shared rectifier frame.
#include <array>

#include "common/page_drawing.h"
#include "power/drawing.h"
#include "power/module.h"
#include "power/rectifier.h"

namespace voltwise::power {

namespace {

// Nine rows must match the count in the type: a tenth would not compile, and a missing one would
// leave a default cell at the end.
constexpr std::array<TextCell, 9> kTexts = {{
    {2, 22, 10, "FULL-WAVE BI-PHASE RECTIFIER"},
    {3, 22, 14, "PEAK OUTPUT Vdc = Vac x 0.71"},
    {4, 16, 11, "(MINUS THE DIODE DROP OF TYPICALLY 0.7V)"},
    {6, 26, 14, "MAX OUTPUT Idc = Iac"},
    {2, 3, 14, "REC INPUT Vac"},
    {19, 19, 10, "2 LINKED SECONDARIES OF EQUAL VALUE"},
    {20, 19, 11, "       RIPPLE Hz = AC Hz x 2"},
    {11, 47, 15, "Vdc"},
    {17, 47, 15, "0V"},
}};

// The full secondary is redrawn in colour 0 to wipe it, then two 5-turn halves take its place.
// With y = 14 * row + 7, the half at row 10 has its leads at y 143 and 179, and the half at row 14
// at 199 and 235. The outer leads so keep the places of the 13-turn winding, and draw_circuit
// wires to these four heights. Colour and turns must be set before each call, as the winding
// routine reads them from st.
void draw_transformer_part(Screen& s, Module& st) {
  draw_transformer(s, st, 28, 10);
  st.winding_colour = 0;
  st.turns = 13;
  draw_secondary_winding(s, st, 28, 10);
  st.winding_colour = 15;
  st.turns = 5;
  draw_secondary_winding(s, st, 28, 10);
  draw_secondary_winding(s, st, 28, 14);
}

// The arrow spans one half of the secondary circuit, stopping 3 pixels short of the wires at y 157
// and 221.
void draw_after_capacitor(Screen& s, Module&) {
  voltage_arrow(s, 276, 160, 218);
  print_at(s, 12, 30, 10, "SEC");
  print_at(s, 16, 30, 10, "SEC");
  print_at(s, 13, 34, 14, "Vac");
  print_at(s, 14, 49, 14, "RL");
}

// Each diode is outlined, then flooded from a point one pixel inside its left edge, so the outline
// must be closed before the fill.
void draw_circuit(Screen& s, Module&) {
  polyline(s, {{290, 147}, {310, 157}, {290, 167}, {290, 147}}, 14);
  s.flood_fill({291, 157}, 14, 14);
  s.fill_box({310, 147}, {312, 167}, 14);
  polyline(s, {{290, 210}, {310, 220}, {290, 230}, {290, 210}}, 14);
  s.flood_fill({291, 220}, 14, 14);
  s.fill_box({310, 210}, {312, 230}, 14);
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

  s.draw_line({264, 157}, {290, 157}, 14);
  s.draw_line({312, 157}, {392, 157}, 14);
  s.draw_line({264, 157}, {264, 143}, 14);
  s.draw_line({264, 143}, {240, 143}, 14);
  // This joins the inner leads of the two halves, and y 189 is its midpoint: the centre tap, which
  // the next wire takes to the 0V rail at y 221.
  s.draw_line({240, 179}, {240, 199}, 14);
  polyline(s, {{240, 189}, {336, 189}, {336, 221}}, 14);
  junction_dot(s, {240, 189});
  s.draw_line({264, 221}, {264, 235}, 14);
  s.draw_line({264, 235}, {240, 235}, 14);

  junction_dot(s, {376, 157});
  junction_dot(s, {376, 221});

  s.draw_line({264, 221}, {290, 221}, 14);
  // The lower diode's output climbs to meet the upper one's at (324, 157). On the way it crosses
  // the centre-tap wire at y 189, where the lack of a dot shows that the two are not joined.
  polyline(s, {{308, 221}, {324, 221}, {324, 158}}, 14);
  junction_dot(s, {324, 157});
  s.draw_line({336, 221}, {392, 221}, 14);
}

// Factor and offset are ten times the figures in middle_text, so factor * Vac + offset comes out
// in tenths of a volt: 12 V gives 85.2 - 7 = 78.2, or about 7.8 V. Change them together with that
// text and the heading in kTexts. The initializers must stay in the order RectifierPage declares
// its fields.
constexpr RectifierPage kBiPhase{
    .title = "Full-wave bi-phase rectifier",
    .about =
        "A full-wave rectifier with a centre-tapped transformer and two diodes, so both "
        "halves of each cycle reach the load. C adds a smoothing capacitor and the "
        "calculator gives the peak DC voltage.",
    .rectification = Rectification::FullWave,
    .window_start = 67,
    .window_on = WindowOn::HalfCycle,
    .capacitor_y = 168,
    .factor = 7.1f,
    .offset = -7,
    .calc_column = 19,
    .cut_width = 37,
    .middle_text = " x 0.71 - 0.7 =",
    .tail_text = "V      ",
    .calc_colour = 10,
    .capacitor_hint = "TYPICALLY 2200 F x Idc",
    .circuit_box_bottom = 248,
    .example = ExampleLine::Calculated,
    .texts = kTexts,
    .draw_transformer_part = draw_transformer_part,
    .draw_after_capacitor = draw_after_capacitor,
    .draw_circuit = draw_circuit,
};

}  // namespace

// The table has static storage, so the reference stays valid for the whole run.
const RectifierPage& bi_phase_page() { return kBiPhase; }

void show_bi_phase_page(Runtime& rt, Module& st) { show_rectifier_page(rt, st, kBiPhase); }

}  // namespace voltwise::power
