// Topic 3: the full-wave bridge rectifier page, on the shared rectifier frame.
#include <array>

#include "common/page_drawing.h"
#include "power/drawing.h"
#include "power/module.h"
#include "power/rectifier.h"

namespace voltwise::power {

namespace {

constexpr std::array<TextCell, 8> kTexts = {{
    {2, 22, 10, " FULL-WAVE BRIDGE RECTIFIER"},
    {3, 22, 14, "PEAK OUTPUT Vdc = Vac x 1.414"},
    {4, 16, 11, "(MINUS THE DIODE DROP OF TYPICALLY 1.4V)"},
    {6, 23, 14, "MAX OUTPUT Idc = Iac x 0.62"},
    {2, 3, 14, "REC INPUT Vac"},
    {20, 19, 11, "       RIPPLE Hz = AC Hz x 2"},
    {13, 48, 15, "Vdc"},
    {18, 49, 15, "0V"},
}};

// Each entry lies on one side of the diamond in draw_circuit, its right-angle corner showing the
// way of the current: top to right, left to top, bottom to right, left to bottom. The right corner
// is therefore always positive and the left one 0V. With the top positive, current takes the first
// diode, the load and the fourth; otherwise the third, the load and the second. Two diodes conduct
// at a time, hence the 1.4V drop. Each seed must lie inside its own outline.
constexpr std::array<BridgeDiode, 4> kDiodes = {{
    {{{314, 161}, {314, 175}, {300, 175}},
     {313, 167},
     {{307, 182}, {321, 168}, {323, 170}, {309, 184}},
     {310, 182}},
    {{{280, 184}, {280, 170}, {266, 170}},
     {279, 176},
     {{273, 163}, {287, 177}, {289, 175}, {275, 161}},
     {276, 163}},
    {{{314, 218}, {314, 204}, {300, 204}},
     {313, 210},
     {{307, 197}, {321, 211}, {323, 209}, {309, 195}},
     {310, 197}},
    {{{280, 195}, {280, 209}, {266, 209}},
     {279, 201},
     {{273, 216}, {287, 202}, {289, 204}, {275, 218}},
     {276, 216}},
}};

// The 13-turn secondary is kept whole; its leads end at x 240, y 143 and 235, where draw_circuit
// starts the two AC wires.
void draw_transformer_part(Screen& s, Module& st) { draw_transformer(s, st, 28, 10); }

void draw_after_capacitor(Screen& s, Module&) {
  voltage_arrow(s, 240, 146, 232);
  print_at(s, 13, 30, 14, "Vac");
  print_at(s, 16, 49, 14, "RL");
}

void draw_circuit(Screen& s, Module&) {
  // The diamond comes first so that the diodes, drawn over its sides, are not crossed by its
  // lines.
  polyline(s, {{328, 189}, {294, 155}, {260, 189}, {294, 223}, {328, 189}}, 11);
  for (const BridgeDiode& d : kDiodes) draw_bridge_diode(s, d);
  // The resistor below is drawn in the foreground colour, so this must be set before it.
  s.set_colour(14);
  polyline(s,
           {{376, 190},
            {376, 210},
            {380, 212},
            {372, 216},
            {380, 220},
            {372, 224},
            {380, 228},
            {376, 230},
            {376, 252}},
           s.foreground());
  s.draw_line({328, 189}, {400, 189}, 11);
  polyline(s, {{240, 143}, {294, 143}, {294, 157}}, 11);
  polyline(s, {{240, 235}, {294, 235}, {294, 221}}, 11);
  // The 0V return runs from the left corner round to the lower rail. It crosses the lower AC wire
  // at (252, 235) without a dot, as they are not connected.
  polyline(s, {{260, 189}, {252, 189}, {252, 253}, {400, 253}}, 11);
  // The dots come after the wires so that they lie on top of them.
  for (Point p : {Point{376, 189}, Point{376, 253}, Point{294, 157}, Point{294, 220},
                  Point{260, 189}, Point{326, 189}})
    junction_dot(s, p);
}

// Factor and offset are in tenths, as the text's 1.414 and 1.4 times ten: 12 V gives 169.68 - 14 =
// 155.68, or about 15.6 V. The capacitor's y is 11 below the upper rail at 189, and the box bottom
// of 262 leaves room for the lower rail at 253.
constexpr RectifierPage kBridge{
    .title = "Full-wave bridge rectifier",
    .about =
        "A full-wave bridge rectifier: four diodes turn both halves of each cycle the same "
        "way. C adds a smoothing capacitor and the calculator gives the peak DC voltage.",
    .rectification = Rectification::FullWave,
    .window_start = 67,
    .window_on = WindowOn::HalfCycle,
    .capacitor_y = 200,
    .factor = 14.14f,
    .offset = -14,
    .calc_column = 18,
    .cut_width = 37,
    .middle_text = " x 1.414 - 1.4V =",
    .tail_text = "V      ",
    .calc_colour = 10,
    .capacitor_hint = "TYPICALLY 2200 F x Idc",
    .circuit_box_bottom = 262,
    .example = ExampleLine::Calculated,
    .texts = kTexts,
    .draw_transformer_part = draw_transformer_part,
    .draw_after_capacitor = draw_after_capacitor,
    .draw_circuit = draw_circuit,
};

}  // namespace

const RectifierPage& bridge_page() { return kBridge; }

void show_bridge_page(Runtime& rt, Module& st) { show_rectifier_page(rt, st, kBridge); }

}  // namespace voltwise::power
