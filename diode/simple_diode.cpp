// Topic 0, SIMPLE DIODE: a silicon diode feeding a load whose lower end sits at REF, with the
// input and output waves swept column by column.
#include "diode/simple_diode.h"

#include <array>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "diode/module.h"

namespace voltwise::diode {

namespace {

// The 0 V line of both boxes, in the middle of text row 17, where the scales have their 0.
constexpr int kZeroY = 231;

int y_of(float height) { return to_integer(static_cast<float>(kZeroY) - height); }

// One label a text row from row 3: 14 pixels are 0.2 V at 70 pixels to the volt, so "+2.8" is
// centred on y = 35, 196 pixels above the 0 V line.
constexpr std::array<std::string_view, 21> kVoltLabels = {
    "+2.8", "+2.6", "+2.4", "+2.2", "+2.0", "+1.8", "+1.6", "+1.4", "+1.2", "+1.0", "+0.8",
    "+0.6", "+0.4", "+0.2", " 0",   "-0.2", "-0.4", "-0.6", "-0.8", "-1.0", "-1.2"};

constexpr Break Y = Break::Yes, N = Break::No;

constexpr TextCell kTitles[] = {
    {2, 7, 14, "INPUT VOLTAGE", Y},
    {2, 61, 14, "OUTPUT VOLTAGE", Y},
};

constexpr TextCell kLabels[] = {
    {6, 35, 11, "INPUT VOLTAGE", Y},
    {7, 35, 11, "RANGE (PK-PK)", Y},
    {13, 33, 11, "Vin", Y},
    {13, 45, 11, "Vout", Y},
    {13, 37, 14, "a", Y},
    {13, 42, 14, "k", Y},
    {2, 35, 14, "SIMPLE DIODE", Y},
    {3, 36, 14, "(SILICON)", Y},
    {15, 44, 15, "R", Y},
    {16, 44, 15, "(LOAD)", Y},
    {17, 39, 15, "0V", Y},
    {17, 33, 11, "REF", Y},
    {19, 33, 14, "Vout = Vin - 0.7V", Y},
    {20, 33, 14, "(Vin >= REF+0.7V)", Y},
    {21, 36, 11, "CONTROLS", Y},
    {22, 36, 14, "MENU   M", Y},
    {23, 36, 14, "REF:   + -", Y},
    {24, 36, 14, "RANGE: ", N},
    {0, 0, 14, "\x18", N},
    {0, 0, 14, " ", N},
    {0, 0, 14, "\x19", N},
};

void draw_scales(Screen& s) {
  s.set_colour(15);
  s.locate(2, 26);
  s.print_text("VOLTS", Y);
  for (int i = 0; i < 21; ++i) {
    s.locate(3 + i, 27);
    s.print_text(kVoltLabels[static_cast<std::size_t>(i)], Y);
  }
  s.locate(2, 51);
  s.print_text("VOLTS", Y);
  for (int i = 0; i < 21; ++i) {
    s.locate(3 + i, 51);
    // Row 17 is the 0 V row; its 0 is padded to four characters here to line up with the signed
    // labels on the side facing the output box.
    s.print_text(3 + i == 17 ? "   0" : kVoltLabels[static_cast<std::size_t>(i)], Y);
  }
}

void draw_circuit(Screen& s) {
  s.set_colour(15);
  // The frames lie one pixel outside the columns and rows that the sweeps wipe, so a pass leaves
  // them whole.
  s.draw_box({14, 27}, {194, 323}, 15);
  s.draw_box({445, 27}, {626, 323}, 15);
  s.draw_box({246, 157}, {394, 242}, 15);
  // The diode, anode on the left, and its cathode bar.
  s.draw_line({302, 174}, {322, 184}, 14);
  s.draw_line_to({302, 194}, 14);
  s.draw_line_to({302, 174}, 14);
  s.flood_fill({303, 184}, 14, 14);
  s.fill_box({322, 174}, {324, 194}, 14);
  // The load resistor.
  s.set_colour(11);
  s.draw_line({336, 184}, {336, 196});
  for (Point p : {Point{340, 198}, Point{332, 202}, Point{340, 206}, Point{332, 210},
                  Point{340, 214}, Point{336, 216}, Point{336, 230}})
    s.draw_line_to(p);
  s.draw_line({256, 184}, {302, 184}, 11);
  s.draw_line({324, 184}, {384, 184}, 11);
  // The junction dots come after the wires, so that they cover the lines meeting there.
  for (Point dot : {Point{336, 184}, Point{336, 230}}) {
    s.draw_circle(dot, 3, 15);
    s.flood_fill(dot, 15);
  }
  s.draw_line({322, 230}, {366, 230});
}

// The volt text: a sign or a blank, then the value with at least one decimal and a 0 before
// the point (" 0.0", " 0.7", "-1.3", " 2.0").
std::string volt_text(float v) { return (v < 0 ? "-" : " ") + decimal_text(v); }

// Called after every change of offset or ref_v: it brings both into range before they are shown,
// and the next pass draws with the corrected values.
void apply_and_show(Screen& s, SimpleDiodeState& st) {
  if (st.offset < -21) st.offset = -21;
  // With the amplitude of 70 these limits keep the wave between -91 and 203 pixels, y = 322 to 28,
  // exactly the rows the input trace is wiped in.
  if (st.offset > 133) st.offset = 133;
  if (st.ref_v < -1.3f) st.ref_v = -1.3f;
  // 2.7 V is 189 pixels, y = 42, the top row of the output trace. The diode's own output peaks
  // lower, at 203 - 49 = 154.
  if (st.ref_v > 2.7f) st.ref_v = 2.7f;
  // Going through whole tenths keeps the errors of repeated 0.1 steps from piling up and the text
  // at one decimal: 0.3 + 0.1 is stored as 4 / 10.
  st.ref_v = static_cast<float>(to_integer(st.ref_v * 10)) / 10;
  // Pixels back to volts: the starting offset of 70 gives 0 and 140 / 70 = 2, shown as " 0.0V TO
  // 2.0V".
  const float top = (st.amplitude + st.offset) / 70, bottom = (st.offset - st.amplitude) / 70;
  s.set_colour(14);
  s.locate(8, 35);
  s.print_text(volt_text(bottom));
  s.print_text("V TO");
  s.print_text(volt_text(top));
  s.print_text("V", Y);
  s.set_colour(15);
  s.locate(17, 36);
  s.print_text(volt_text(st.ref_v));
  s.print_text("V", Y);
}

}  // namespace

// Both sweeps run on one phase, 179 + 180 steps of 4 degrees or 1436 in all, 4 short of four
// turns. Each pass therefore starts one step earlier in the wave, and the picture creeps sideways.
void simple_diode_pass(Screen& s, SimpleDiodeState& st, float& phase) {
  int x_prev = 15;
  float h = st.previous_input;
  for (int i = 1; i <= 179; ++i) {
    // Kept beyond the loop because the output sweep takes its starting height from the last input
    // step.
    st.last_sine = sine_step(phase);
    h = st.input_height(st.last_sine);
    st.input_drawn.wipe(s, 14 + i);
    // In the first column both ends have the same x, so a change of range since the last pass
    // shows as an upright line there.
    const Point from{x_prev, y_of(st.previous_input)}, to{14 + i, y_of(h)};
    s.draw_line(from, to, 11);
    st.input_drawn.line(from, to);
    x_prev = 14 + i;
    st.previous_input = h;
  }
  s.draw_line({195, y_of(st.input_marker)}, {205, y_of(st.input_marker)}, 0);
  s.draw_line({195, y_of(h)}, {205, y_of(h)}, 14);
  st.input_marker = h;

  x_prev = 446;
  // Worked out again from the sine, not carried over from the last pass, so a new REF or range
  // counts from the first column.
  st.previous_output = st.output_height(st.last_sine);
  float o = st.previous_output;
  for (int i = 0; i <= 179; ++i) {
    // At the starting settings a sine of 1 gives 70 + 70 - 49 = 91 pixels, 1.3 V for an input of 2
    // V; a sine of -1 gives -49, below REF, so the trace stays at 0.
    o = st.output_height(sine_step(phase));
    st.output_drawn.wipe(s, 446 + i);
    const Point from{x_prev, y_of(st.previous_output)}, to{446 + i, y_of(o)};
    s.draw_line(from, to, 11);
    st.output_drawn.line(from, to);
    x_prev = 446 + i;
    st.previous_output = o;
  }
  // Erased at the stored height before the new one is drawn; both markers lie between the box edge
  // and the labels and touch neither.
  s.draw_line({436, y_of(st.output_marker)}, {444, y_of(st.output_marker)}, 0);
  s.draw_line({436, y_of(o)}, {444, y_of(o)}, 14);
  st.output_marker = o;
}

void show_simple_diode_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 6> kKeys = {
      keys::with(keys::kUp, "Input up", "shifts the input wave's range up"),
      keys::with(keys::kDown, "Input down", "shifts the input wave's range down"),
      keys::with(keys::kPlus, "REF up", "raises the reference voltage REF by 0.1 V"),
      keys::with(keys::kMinus, "REF down", "lowers the reference voltage REF by 0.1 V"),
      keys::kMenu,
      keys::kEscape};
  // Row and column have to match the places where apply_and_show prints these texts.
  static constexpr PageValue kValues[] = {
      {"input range", 8, 35, 16, "", ValueForm::Text},
      {"REF", 17, 36, 6, "volts"},
  };
  rt.show_page(
      {"Simple diode", kKeys,
       "A diode between a moving input wave and a reference voltage: the output follows "
       "the input 0.7 V lower while the diode conducts, and stays at REF while it does not.",
       kValues});
  Screen& s = rt.screen;
  print_cells(s, kTitles);
  draw_scales(s);
  print_cells(s, kLabels);
  s.locate(1, 1);
  draw_circuit(s);

  SimpleDiodeState st;
  m.phase = 0;
  // Uses up one step of the wave so that the first line starts on the curve, not at height 0.
  st.previous_input = st.input_height(sine_step(m.phase));
  apply_and_show(s, st);

  for (;;) {
    simple_diode_pass(s, st, m.phase);
    rt.pace();
    // Extended codes are compared upper-cased.
    const Key key = rt.poll_key();
    if (!key) continue;
    if (key.is_char('+')) {
      st.ref_v += 0.1f;
      apply_and_show(s, st);
    } else if (key.is_char('-')) {
      st.ref_v -= 0.1f;
      apply_and_show(s, st);
    } else if (is_leave_key(key)) {
      return_to_menu(rt, m);
    } else if (key.upper() == Key::Up) {
      // 7 pixels are 0.1 V, which keeps the range text at one decimal; apply_and_show stops the
      // offset at its limits.
      st.offset += 7;
      apply_and_show(s, st);
    } else if (key.upper() == Key::Down) {
      st.offset -= 7;
      apply_and_show(s, st);
    }
  }
}

}  // namespace voltwise::diode
