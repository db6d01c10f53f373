// Topic 2, ZENER DIODE: a design aid for a zener stabiliser. R1, R2, D1 and Vin are picked in
// the VARIABLES panel, row by row under a highlight bar; the RESULTS panel and the output
// voltage are recalculated after every change.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "diode/module.h"

namespace voltwise::diode {

namespace {

constexpr Break Y = Break::Yes, N = Break::No;
constexpr int kLastResistor = 193;

constexpr TextCell kTexts[] = {
    {2, 33, 14, "ZENER DIODE", Y},
    {14, 3, 11, "MENU: ", N},
    {0, 0, 14, "M", Y},
    {13, 3, 11, "CONTROLS: ", N},
    {0, 0, 14, "\x18", N},
    {0, 0, 14, ", ", N},
    {0, 0, 14, "\x19", N},
    {0, 0, 14, ", +, -, *, /", Y},
    {10, 34, 14, "Vin", Y},
    {15, 46, 14, "Vout", Y},
    {22, 35, 14, "0V", Y},
    {12, 37, 14, "R1", Y},
    {17, 31, 14, "D1", Y},
    {17, 42, 14, "R2", Y},
    {13, 37, 15, "BALLAST", Y},
    {18, 28, 15, "ZENER", Y},
    {18, 42, 15, "LOAD", Y},
    {16, 3, 10, "SET:", Y},
    {17, 3, 10, "\x10", N},
    {0, 0, 11, "R1 TO 1 OHM", Y},
    {18, 3, 10, "\x10", N},
    {0, 0, 11, "Vin AVAILABLE", Y},
    {19, 3, 10, "\x10", N},
    {0, 0, 11, "D1 FOR Vout REQUIRED", Y},
    {20, 3, 10, "\x10", N},
    {0, 0, 11, "R1/R2 FOR MAX LOAD mA EXPECTED", Y},
    {21, 3, 11, " ALLOW D1 10mA MIN CURRENT FLOW", Y},
    {22, 3, 11, " NOTE R1 VAL AND MIN mW RATING", Y},
    {23, 3, 10, "\x10", N},
    {0, 0, 11, "R2 FOR MIN LOAD mA EXPECTED", Y},
    {24, 3, 11, " NOTE D1 VALUE AND MIN mW RATING", N},
};

constexpr TextCell kNotes[] = {
    {21, 42, 11, "NB. R2 REPRESENTS THE LOAD (CIRCUIT)", Y},
    {22, 42, 11, "WHICH THE ZENER VOLTAGE HAS TO POWER", Y},
    {23, 42, 11, "AND IS NOT AN ACTUAL RESISTOR", Y},
    {3, 5, 11, "TYPICAL AVAILABLE ZENER WATTAGE VALUES: ", N},
    {0, 0, 11, "400mW, 500mW, 1W, 1.3W, 5W, 20W", Y},
};

constexpr TextCell kPanelTexts[] = {
    {5, 16, 10, "VARIABLES", Y},
    {6, 12, 11, "R1  = ", Y},
    {7, 12, 11, "R2  = ", Y},
    {8, 12, 11, "D1  =  ", Y},
    {9, 12, 11, "Vin = ", Y},
    {5, 55, 10, "RESULTS", Y},
    {6, 42, 11, "THROUGH  CURRENT (mA)  POWER (mW)", Y},
    {7, 42, 11, "  R1", Y},
    {8, 42, 11, "  R2", Y},
    {9, 42, 11, "  D1", Y},
};

struct ZenerState {
  int r1_index = 49;
  int r2_index = 73;
  int d1_index = 8;  // "4.7"
  int vin_v = 6;
  int row = 1;  // 1 R1, 2 R2, 3 D1, 4 Vin
  Image bar{};
};

void draw_circuit(Screen& s) {
  s.set_colour(14);
  // R1, its lead running on down through D1 to 0 V.
  s.draw_line({276, 142}, {276, 157});
  for (Point p : {Point{280, 159}, Point{272, 163}, Point{280, 167}, Point{272, 171},
                  Point{280, 175}, Point{276, 177}, Point{276, 293}})
    s.draw_line_to(p);
  // D1, pointing up, and its bar with a bent end.
  s.set_colour(12);
  s.draw_line({268, 244}, {284, 244});
  s.draw_line_to({276, 230});
  s.draw_line_to({268, 244});
  s.flood_fill({277, 242}, 12, 12);
  s.draw_line({286, 230}, {268, 230});
  for (Point p : {Point{264, 234}, Point{265, 234}, Point{268, 231}, Point{286, 231}})
    s.draw_line_to(p);
  // The output wiring and R2.
  s.set_colour(14);
  s.draw_line({276, 203}, {354, 203});
  s.draw_line({316, 203}, {316, 227});
  for (Point p : {Point{320, 229}, Point{312, 233}, Point{320, 237}, Point{312, 241},
                  Point{320, 245}, Point{316, 247}, Point{316, 274}, Point{276, 274}})
    s.draw_line_to(p);
  for (Point dot : {Point{276, 274}, Point{276, 203}, Point{316, 203}}) {
    s.draw_circle(dot, 3, 15);
    s.flood_fill(dot, 15);
  }
  s.draw_box({72, 49}, {240, 133}, 15);
  s.draw_box({320, 49}, {600, 133}, 15);
}

// Inverts the label of the selected row and the cell before it; a second call restores it.
void toggle_row_bar(Screen& s, ZenerState& st) {
  const int x1 = 80, y1 = 14 * (st.row + 4) + 1;
  const int x2 = 135, y2 = y1 + 12;
  st.bar = s.capture_rect({x1, y1}, {x2, y2});
  s.put_image({x1, y1}, st.bar, PutAction::Complement);
}

// The number form padded with blanks and cut to `width` characters, so that a shorter number
// wipes a longer one.
std::string field(float value, std::size_t blanks, std::size_t width) {
  return (number_text(value) + std::string(blanks, ' ')).substr(0, width);
}

void calculate_and_show(Screen& s, const Module& m, const ZenerState& st) {
  s.set_colour(14);
  const float r1 = m.resistor_value(st.r1_index), r2 = m.resistor_value(st.r2_index);
  const float vin = static_cast<float>(st.vin_v);
  const float vz = numeric_value(m.zener_voltage(st.d1_index));
  const float vdiv = r2 / (r1 + r2) * vin;
  const float vout = std::min(vdiv, vz);
  const float vshown = std::floor(vout * 10000 + 0.1f) / 10000;

  // Currents in tenths of a milliampere first.
  float i1 = (vin - vout) / r1 * 10000;
  float i2 = vout / r2 * 10000;
  float iz = (i1 - i2) / 10;
  if (i1 - i2 < vz) iz = 0;
  const float p1 = (vin - vout) * i1 / 10;
  const float p2 = vout * i2 / 10;
  // The zener dissipates its own voltage times its current (nothing while it does not conduct).
  const float pz = vout * iz;
  i1 /= 10;
  i2 /= 10;

  s.locate(6, 18);
  s.print_text(m.resistor_label(st.r1_index), Y);
  s.locate(7, 18);
  s.print_text(m.resistor_label(st.r2_index), Y);
  s.locate(8, 18);
  s.print_text(m.zener_voltage(st.d1_index));
  s.print_text("V  ", Y);
  s.locate(9, 17);
  s.print_text(number_text(vin));
  s.print_text(".0V ", Y);
  s.locate(7, 50);
  s.print_text(field(i1, 6, 7), Y);
  s.locate(8, 50);
  s.print_text(field(i2, 6, 7), Y);
  s.locate(9, 50);
  s.print_text(field(iz, 6, 7));
  s.locate(7, 64);
  s.print_text(field(p1, 6, 7), Y);
  s.locate(8, 64);
  s.print_text(field(p2, 6, 7), Y);
  s.locate(9, 64);
  s.print_text(field(pz, 6, 8), Y);
  s.locate(15, 50);
  s.print_text(field(vshown, 12, 6));
  s.print_text("V", Y);
  s.set_colour(15);
}

// + and - step one; * and / step `big` (24 for the resistors, one for D1 and Vin). A step
// past either end stops there.
void step_value(int& value, char key, int big, int last) {
  switch (key) {
    case '+': value += 1; break;
    case '-': value -= 1; break;
    case '*': value += big; break;
    case '/': value -= big; break;
    default: return;
  }
  value = std::clamp(value, 1, last);
}

}  // namespace

void show_zener_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 8> kKeys = {
      keys::with(keys::kUp, "Up", "moves the bar up to R1, R2, D1 or Vin"),
      keys::with(keys::kDown, "Down", "moves the bar down to R1, R2, D1 or Vin"),
      keys::with(keys::kPlus, "Step up", "steps the highlighted value up one"),
      keys::with(keys::kMinus, "Step down", "steps the highlighted value down one"),
      keys::with(keys::kTimes, "Decade up", "steps R1 or R2 up a decade, D1 or Vin up one"),
      keys::with(keys::kDivide, "Decade down", "steps R1 or R2 down a decade, D1 or Vin down one"),
      keys::kMenu,
      keys::kEscape};
  static constexpr PageValue kValues[] = {
      {"R1", 6, 18, 6, "", ValueForm::Resistor},
      {"load R2", 7, 18, 6, "", ValueForm::Resistor},
      {"zener", 8, 18, 6, "volts"},
      {"input", 9, 18, 6, "volts"},
      {"R1 current", 7, 50, 7, "milliamps"},
      {"load current", 8, 50, 7, "milliamps"},
      {"zener current", 9, 50, 7, "milliamps"},
      {"R1 power", 7, 64, 8, "milliwatts"},
      {"load power", 8, 64, 8, "milliwatts"},
      {"zener power", 9, 64, 8, "milliwatts"},
      {"output", 15, 50, 6, "volts"},
  };
  rt.show_page({"Zener diode", kKeys,
                "A design aid for a zener stabiliser: choose the ballast resistor R1, the load R2, "
                "the zener D1 and the input voltage, and read the currents, powers and the output "
                "voltage.",
                kValues});
  Screen& s = rt.screen;
  print_cells(s, kTexts);
  s.locate(1, 1);
  print_cells(s, kNotes);
  draw_circuit(s);
  print_cells(s, kPanelTexts);

  ZenerState st;
  toggle_row_bar(s, st);
  calculate_and_show(s, m, st);

  for (;;) {
    const Key key = rt.poll_key();
    if (!key) continue;
    // Every extended key redraws the bar and the results; the codes are compared as they come.
    if (key.is_extended()) {
      toggle_row_bar(s, st);
      if (key == Key::Up && --st.row == 0) st.row = 4;
      if (key == Key::Down && ++st.row == 5) st.row = 1;
      toggle_row_bar(s, st);
      calculate_and_show(s, m, st);
      continue;
    }
    if (is_leave_key(key)) return_to_menu(rt, m);
    const char c = key.character();
    if (c != '+' && c != '-' && c != '*' && c != '/') continue;
    switch (st.row) {
      case 1: step_value(st.r1_index, c, 24, kLastResistor); break;
      case 2: step_value(st.r2_index, c, 24, kLastResistor); break;
      case 3: step_value(st.d1_index, c, 1, kZenerCount); break;
      default: step_value(st.vin_v, c, 1, 10); break;
    }
    calculate_and_show(s, m, st);
  }
}

}  // namespace voltwise::diode
