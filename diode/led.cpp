// Topic 1, LIGHT EMITTING DIODE (LED): an LED in series with the ballast resistor R1; the input
// wave on the left, the LED current on the right, and the burn-out warning.
#include <array>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "diode/module.h"

namespace voltwise::diode {

namespace {

// Height 0 for both boxes. In the input box it is the 3 V level, because take_sample turns Vin
// into 28 * Vin - 84 pixels.
constexpr int kZeroY = 231;
constexpr int kCurrentShift = 84;  // the current box's 0 mA line lies 84 pixels below y = 231
constexpr int kLastR1 = 97;
constexpr float kDeadMa = 35, kRecoverMa = 34;

int y_of(float height) { return to_integer(static_cast<float>(kZeroY) - height); }
// Heights count upwards and y downwards, hence the subtraction: 0 mA lies at y = 315 and the
// largest sample, 41 mA or 287 pixels, at y = 28.
int current_y(float height) {
  return to_integer(static_cast<float>(kZeroY) - height + kCurrentShift);
}

constexpr Break Y = Break::Yes, N = Break::No;

// One label a text row from row 3. A row is 14 pixels, which is 0.5 V at 28 pixels to the volt, so
// "10.0" is centred on y = 35.
constexpr std::array<std::string_view, 21> kVoltLabels = {
    "10.0", "9.5", "9.0", "8.5", "8.0", "7.5", "7.0", "6.5", "6.0", "5.5", "5.0",
    "4.5",  "4.0", "3.5", "3.0", "2.5", "2.0", "1.5", "1.0", "0.5", "0"};
// A row is 2 mA here, at 7 pixels to the milliampere; a new current scale in take_sample needs new
// labels.
constexpr std::array<std::string_view, 21> kMaLabels = {"40", "38", "36", "34", "32", "30", "28",
                                                        "26", "24", "22", "20", "18", "16", "14",
                                                        "12", "10", " 8", " 6", " 4", " 2", " 0"};

constexpr TextCell kTitles[] = {
    {2, 7, 14, "INPUT VOLTAGE", Y},
    {2, 57, 14, "CURRENT THROUGH L.E.D.", Y},
};

constexpr TextCell kLabels[] = {
    {5, 46, 11, " DEAD?", Y},
    {7, 46, 11, "EXCESS", Y},
    {8, 46, 11, "   MAX", Y},
    {10, 46, 11, "BRIGHT", Y},
    {13, 46, 11, "NORMAL", Y},
    {16, 46, 11, "MEDIUM", Y},
    {20, 46, 11, "   LOW", Y},
    {23, 46, 11, "   OFF", Y},
    {2, 32, 11, "LIGHT EMITTING", Y},
    {3, 32, 11, "DIODE (L.E.D.)", Y},
    {4, 32, 10, "INPUT VOLTAGE", Y},
    {5, 32, 10, "RANGE (PK-PK)", Y},
    {7, 32, 11, "CONTROLS:", Y},
    {8, 32, 10, "MENU ", N},
    {0, 0, 14, "<M>", Y},
    {9, 32, 10, "R1 VALUE ", N},
    {0, 0, 14, "<+ ->", Y},
    {10, 32, 10, "RANGE ", N},
    {0, 0, 14, "<", N},
    {0, 0, 14, "\x18", N},
    {0, 0, 14, " ", N},
    {0, 0, 14, "\x19", N},
    {0, 0, 14, ">", Y},
};

constexpr TextCell kCircuitLabels[] = {
    {13, 34, 11, "Vin", Y},
    {15, 37, 15, "R1", Y},
    {16, 37, 15, "BALLAST", Y},
    {20, 35, 11, "0V", Y},
};

// What one pass of the sweeps leaves for the next. The previous and marker fields are pixel
// heights as take_sample gives them, so a trace can be joined on and an old marker erased.
// r1_index counts from 1.
struct LedState {
  float offset_v = 2;  // the bottom of the wave, 0 ... 8.25 V in steps of 0.25
  int r1_index = 49;
  float previous_input = 0;
  float previous_current = 0;
  float input_marker = 0;
  float current_marker = 0;
  Colour trace_colour = 14;
  bool dead = false;
  // Only the sweeps and their wipes draw in the trace rows.
  DrawnRows drawn{28, 322};
};

// The two heights have different zero lines: input_height goes through y_of, current_height
// through current_y.
struct Sample {
  float input_height;
  float current_height;
};

// Each call moves the phase on one step, so a call made only to look at the wave would shift the
// trace. Both sweeps draw from this one running wave.
Sample take_sample(const Module& m, const LedState& st, float& phase) {
  const float vin = sine_step(phase) + 1 + st.offset_v;
  // Ohm's law on what is left after the LED's 2 V, in milliamperes: 4 V across 100 ohms gives
  // (4000 - 2000) / 100 = 20 mA. Below 2 V the result is negative and becomes 0.
  float current_ma = (vin * 1000 - 2000) / m.resistor_value(st.r1_index);
  if (current_ma < 0) current_ma = 0;
  // 41 mA is the last value that stays under the box's top edge at y = 27.
  if (current_ma > 41) current_ma = 41;
  return {28 * vin - 84, 7 * current_ma};
}

// The range line, unsigned: "2.0V TO 4.0V  " at the start.
void show_range(Screen& s, LedState& st) {
  if (st.offset_v < 0) st.offset_v = 0;
  // The wave's top is 2 V higher, so this limit gives 10.25 V, or 203 pixels: y = 28, the first
  // trace row. Steps of 0.25 are exact in a float and do not drift.
  if (st.offset_v > 8.25f) st.offset_v = 8.25f;
  s.set_colour(14);
  s.locate(6, 32);
  s.print_text(decimal_text(st.offset_v));
  s.print_text("V TO ");
  s.print_text(decimal_text(st.offset_v + 2));
  // The two blanks wipe the end of a longer text, as when "8.25V TO 10.25V" becomes "8.0V TO
  // 10.0V".
  s.print_text("V  ", Y);
  s.set_colour(15);
}

void show_r1(Screen& s, const Module& m, LedState& st) {
  // The limits come before the label is fetched, since resistor_label reads entry k - 1 without a
  // check.
  if (st.r1_index < 1) st.r1_index = 1;
  if (st.r1_index > kLastR1) st.r1_index = kLastR1;
  s.set_colour(15);
  s.locate(23, 32);
  s.print_text("R1= ");
  s.set_colour(14);
  s.print_text(m.resistor_label(st.r1_index), Y);
  s.set_colour(11);
  show_range(s, st);
}

void draw_page(Screen& s, const Module& m, const LedState& st) {
  print_cells(s, kTitles);
  s.set_colour(15);
  s.locate(2, 26);
  s.print_text("VOLTS", Y);
  for (int i = 0; i < 21; ++i) {
    s.locate(3 + i, 27);
    s.print_text(kVoltLabels[static_cast<std::size_t>(i)], Y);
  }
  s.locate(2, 53);
  s.print_text("mA", Y);
  for (int i = 0; i < 21; ++i) {
    s.locate(3 + i, 53);
    s.print_text(kMaLabels[static_cast<std::size_t>(i)], Y);
  }
  print_cells(s, kLabels);

  s.set_colour(15);
  s.locate(23, 32);
  s.print_text("R1= ");
  s.set_colour(14);
  s.print_text(m.resistor_label(st.r1_index), Y);
  s.locate(24, 24);
  s.print_text("I = (Vin - 2V) / R1");
  s.set_colour(10);
  s.print_text(" (for Vin > 2V)");
  print_cells(s, kCircuitLabels);

  // The sweeps wipe columns 15 to 193 and 446 to 625 in rows 28 to 322, just inside these two
  // frames, so the frames are drawn only once.
  s.draw_box({14, 27}, {194, 323}, 15);
  s.draw_box({445, 27}, {626, 323}, 15);
  s.draw_box({246, 150}, {354, 298}, 15);
  // R1, its lead running on down through the LED.
  s.set_colour(11);
  s.draw_line({276, 184}, {276, 199});
  for (Point p : {Point{280, 201}, Point{272, 205}, Point{280, 209}, Point{272, 213},
                  Point{280, 217}, Point{276, 219}, Point{276, 265}})
    s.draw_line_to(p);
  // The LED, pointing down, its bar and the light arrows.
  s.set_colour(12);
  s.draw_line({268, 238}, {284, 238});
  s.draw_line_to({276, 252});
  s.draw_line_to({268, 238});
  // The seed has to lie inside the triangle just drawn, whose closed outline in colour 12 holds
  // the fill.
  s.flood_fill({277, 240}, 12, 12);
  s.fill_box({268, 252}, {284, 254});
  s.draw_line({288, 240}, {300, 240});
  s.draw_line_to({296, 236});
  s.draw_line({300, 240}, {296, 244});
  s.draw_line({288, 250}, {300, 250});
  s.draw_line_to({296, 246});
  s.draw_line({300, 250}, {296, 254});
}

}  // namespace

void show_led_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 6> kKeys = {
      keys::with(keys::kUp, "Input up", "shifts the input wave's range up"),
      keys::with(keys::kDown, "Input down", "shifts the input wave's range down"),
      keys::with(keys::kPlus, "R1 up", "steps the ballast resistor R1 up"),
      keys::with(keys::kMinus, "R1 down", "steps the ballast resistor R1 down"),
      keys::kMenu,
      keys::kEscape};
  static constexpr PageValue kValues[] = {
      {"input range", 6, 32, 16, "", ValueForm::Text},
      {"R1", 23, 36, 6, "", ValueForm::Resistor},
  };
  rt.show_page({"Light emitting diode", kKeys,
                "An LED with its ballast resistor R1 on a moving input wave, and the current "
                "through it. Too much current burns the LED out until the current falls back.",
                kValues});
  Screen& s = rt.screen;
  LedState st;
  draw_page(s, m, st);

  // The phase belongs to the module and is shared by its pages, so it starts afresh here.
  m.phase = 0;
  // A first sample gives the trace a height to start from; without it the first line would rise
  // from height 0.
  const Sample first = take_sample(m, st, m.phase);
  st.previous_input = first.input_height;
  st.input_marker = first.input_height;
  show_range(s, st);

  for (;;) {
    // The input sweep and its marker.
    int x_prev = 15;
    Sample last = first;
    for (int i = 1; i <= 179; ++i) {
      last = take_sample(m, st, m.phase);
      // The column is wiped just before its new line is drawn, so the older trace stays visible in
      // the columns still to come.
      st.drawn.wipe(s, 14 + i);
      const Point from{x_prev, y_of(st.previous_input)}, to{14 + i, y_of(last.input_height)};
      s.draw_line(from, to, 11);
      st.drawn.line(from, to);
      x_prev = 14 + i;
      st.previous_input = last.input_height;
    }
    const float h = last.input_height;
    // The old marker is erased first: at an unchanged height the other order would wipe the new
    // one.
    s.draw_line({195, y_of(st.input_marker)}, {205, y_of(st.input_marker)}, 0);
    s.draw_line({195, y_of(h)}, {205, y_of(h)}, 14);
    st.input_marker = h;

    // The current marker from the last sample, then the current sweep.
    float c = last.current_height;
    // The current trace starts from the instant at which the input sweep ended.
    st.previous_current = c;
    s.draw_line({436, current_y(st.current_marker)}, {444, current_y(st.current_marker)}, 0);
    s.draw_line({436, current_y(c)}, {444, current_y(c)}, 15);
    x_prev = 446;
    for (int i = 0; i <= 179; ++i) {
      c = take_sample(m, st, m.phase).current_height;
      st.drawn.wipe(s, 446 + i);
      const Point from{x_prev, current_y(st.previous_current)}, to{446 + i, current_y(c)};
      s.draw_line(from, to, st.trace_colour);
      st.drawn.line(from, to);
      st.previous_current = c;
      x_prev = 446 + i;
    }

    // Burn-out from the peak current (the top of the wave is 2 V above the bottom, less the
    // LED's 2 V), with hysteresis between 34 and 35 mA.
    const float peak_ma = st.offset_v / m.resistor_value(st.r1_index) * 1000;
    // The dead flag makes each change draw once. With 100 ohms, 3.75 V gives 37.5 mA and burns the
    // LED out; 3.25 V gives 32.5 mA and brings it back.
    if (peak_ma >= kDeadMa && !st.dead) {
      s.draw_circle({327, 246}, 21, 7, std::nullopt, std::nullopt, 0.75f);
      s.flood_fill({327, 246}, 1, 7);
      s.locate(18, 40);
      s.print_text("DEAD");
      st.dead = true;
      st.drawn.forget();  // what a fill reaches is wiped whole again
    } else if (st.dead && peak_ma <= kRecoverMa) {
      st.dead = false;
      // The fill goes first, while the ring in colour 7 still bounds it; then the ring is erased.
      s.flood_fill({327, 246}, 1, 7);
      s.draw_circle({327, 246}, 21, 0, std::nullopt, std::nullopt, 0.75f);
      st.drawn.forget();
    }
    // The marker was drawn before the sweep, but 180 steps of 4 degrees are two whole turns, so
    // the last sample has the same height and the next pass erases the right line. Another column
    // count or step would break this.
    st.current_marker = c;

    rt.pace();
    // Extended codes are compared upper-cased.
    const Key key = rt.poll_key();
    // Keys are read once a pass, so a whole pass is drawn with the same settings.
    if (!key) continue;
    if (key.upper() == Key::Up) {
      st.offset_v += 0.25f;
      show_range(s, st);
    } else if (key.upper() == Key::Down) {
      st.offset_v -= 0.25f;
      show_range(s, st);
    } else if (key.is_char('+')) {
      ++st.r1_index;
      show_r1(s, m, st);
    } else if (key.is_char('-')) {
      --st.r1_index;
      show_r1(s, m, st);
    } else if (is_leave_key(key)) {
      return_to_menu(rt, m);
    }
  }
}

}  // namespace voltwise::diode
