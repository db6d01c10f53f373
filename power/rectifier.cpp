/*
 * Draws one rectifier page from its RectifierPage table and runs it until the user leaves. Texts,
 * circuit and capacitor are put up once; after that advance_smoothing picks the demonstration
 * state and redraw_waveforms replots the input and output curves to suit it. The phase of
 * sine_step runs on from plot to plot and pass to pass, and Module keeps it together with the
 * capacitor levels and the last plotted values. prepare_capacitor_image must come before
 * put_capacitor, and the symbol must be on screen before the first advance_smoothing, which
 * toggles it.
 */
#include "power/rectifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/numbers.h"
#include "power/drawing.h"

namespace voltwise::power {

namespace {

constexpr float kAmplitude = 70;
// A sample of 1 gives 70 + 70 = 140, which plot_y turns into y 91; 0 comes to y 161 and -1 to y
// 231, the heights of the axis ticks.
constexpr float kOffset = 70;
constexpr float kDischargePerSample = 0.003703704f;  // 1/270 of the peak
constexpr float kStartVolts = 12;

int plot_y(float value) { return to_integer(231.0f - value); }

float rectify(const RectifierPage& page, float sample) {
  if (page.rectification == Rectification::FullWave) return std::fabs(sample);
  return sample >= 0 ? sample : 0.0f;
}

void print_common_texts(Screen& s, const RectifierPage& page) {
  const std::array<TextCell, 16> cells = {{
      {5, 17, 11, "Vac IN THIS CONTEXT = Vrms @ 50Hz/60Hz"},
      {8, 21, 14, "Example for Vac = 12V:"},
      {2, 58, 14, "RECTIFIER OUTPUT Vdc"},
      {7, 16, 15, "+VE"},
      {12, 16, 15, "0V"},
      {17, 16, 15, "-VE"},
      {7, 47, 15, "PEAK Vdc"},
      {12, 53, 15, "0V"},
      {22, 21, 10, "CONTROLS: "},
      {0, 0, 11, " MENU "},
      {0, 0, 14, "M   "},
      {0, 0, 11, "CAPACITOR "},
      {0, 0, 14, "C"},
      {23, 21, page.calc_colour, "DC VOLTAGE CALC "},
      {0, 0, 14, "* / + -"},
      {24, 19, 11, "ANY OTHER KEY SHIFTS WAVEFORM RIGHT"},
  }};
  print_cells(s, cells);
}

void print_state_texts(Screen& s, const RectifierPage& page, Smoothing state) {
  const std::string_view blank22 = "                      ";
  // Text cells are opaque, so the strings are padded to cover those of the state before in the
  // cycle. Rows 20 and 21 are printed for Unsmoothed alone and then stay.
  switch (state) {
    case Smoothing::Ideal: {
      const std::array<TextCell, 7> cells = {{
          {5, 58, 11, "  IDEAL SMOOTHING"},
          {6, 59, 11, "                "},
          {14, 57, 14, " BUT IT IS SELDOM AS  "},
          {15, 57, 14, "    GOOD AS THIS!     "},
          {16, 57, 11, "   PRESS <C> AGAIN    "},
          {17, 57, 11, blank22},
          {18, 57, 11, blank22},
      }};
      print_cells(s, cells);
      break;
    }
    case Smoothing::Unsmoothed: {
      const std::array<TextCell, 10> cells = {{
          {5, 58, 14, "    UNSMOOTHED DC "},
          {6, 59, 14, "                   "},
          {14, 57, 14, "SMOOTHING IS ACHIEVED "},
          {15, 57, 14, "BY ADDING A CAPACITOR "},
          {16, 57, 14, "  OF SUITABLE VALUE   "},
          {17, 57, 14, page.capacitor_hint},
          {17, 71, 14, "\xE6"},
          {18, 57, 11, "       PRESS <C>      "},
          {20, 57, 14, "CAP VOLTAGE SHOULD BE "},
          {21, 57, 14, "RATED AROUND 2 x Vdc  "},
      }};
      print_cells(s, cells);
      break;
    }
    case Smoothing::Under: {
      const std::array<TextCell, 7> cells = {{
          {5, 59, 14, "  UNDER-SMOOTHED:"},
          {6, 59, 11, "WITH RIPPLE VOLTAGE"},
          {14, 57, 14, "EXCESSIVE RIPPLE CAN "},
          {15, 57, 14, "USUALLY BE REDUCED BY"},
          {16, 57, 14, "INCREASING CAP VALUE "},
          {17, 57, 14, "(OR REDUCING THE LOAD)"},
          {18, 57, 14, blank22},
      }};
      print_cells(s, cells);
      break;
    }
    case Smoothing::Start: break;
  }
}

}  // namespace

void prepare_capacitor_image(Screen& s, Module& st) {
  s.draw_line({320, 158}, {320, 182}, 14);
  s.draw_line({320, 197}, {320, 221}, 14);
  s.draw_box({312, 182}, {328, 187}, 14);
  s.fill_box({312, 191}, {328, 196}, 14);
  junction_dot(s, {320, 157});
  junction_dot(s, {320, 221});
  st.capacitor_image = s.capture_rect({310, 154}, {330, 226});
  // Exclusive-or with its own copy clears the rectangle to black. Anything drawn there earlier
  // would be captured and then lost, so parts in this area belong in draw_after_capacitor.
  s.put_image({310, 154}, st.capacitor_image, PutAction::Xor);
}

void put_capacitor(Screen& s, const Module& st, const RectifierPage& page) {
  // A second put at the same place removes the symbol again, so the number of calls decides
  // whether it shows. A capacitor_y of 168 puts the image's top at y 154.
  s.put_image({342, page.capacitor_y - 14}, st.capacitor_image, PutAction::Xor);
}

void advance_smoothing(Screen& s, Module& st, const RectifierPage& page) {
  s.set_colour(11);
  // From Start, (3 + 1) & 3 gives 0; after Under, 2 + 1 = 3 is changed to 0, so the cycle never
  // returns to Start.
  int next = (static_cast<int>(st.smoothing_state) + 1) & 3;
  if (next == 3) next = 0;
  st.smoothing_state = static_cast<Smoothing>(next);
  // The page puts the capacitor up before the first call: Unsmoothed takes it off, Ideal brings it
  // back and Under leaves it in place.
  if (st.smoothing_state == Smoothing::Unsmoothed || st.smoothing_state == Smoothing::Ideal)
    put_capacitor(s, st, page);
  print_state_texts(s, page, st.smoothing_state);
}

// One pass takes 89 + 180 = 269 samples, or 1076 degrees, 4 short of three cycles. The next pass
// therefore starts one sample earlier in the wave and the curves move one pixel right; other loop
// counts would change that movement.
void redraw_waveforms(Screen& s, Module& st, const RectifierPage& page) {
  int previous_x = 15;
  for (int i = 1; i <= 89; ++i) {
    const float w = sine_step(st) * kAmplitude + kOffset;
    s.draw_line({14 + i, 28}, {14 + i, 322}, 0);
    s.draw_line({previous_x, plot_y(st.previous_input)}, {14 + i, plot_y(w)}, 11);
    previous_x = 14 + i;
    st.previous_input = w;
  }

  const bool ideal = st.smoothing_state == Smoothing::Ideal;
  const bool full_wave = page.rectification == Rectification::FullWave;
  previous_x = 446;
  st.previous_output = rectify(page, ideal ? 1.0f : st.sample) * kAmplitude + kOffset;
  for (int i = 0; i <= 179; ++i) {
    float sample = sine_step(st);
    // sine_step has already moved the phase on, so `a` is 4 degrees ahead of the sample: at a = 92
    // the sample is the sine of 88 degrees.
    const int a = page.window_on == WindowOn::HalfCycle ? static_cast<int>(st.phase) % 180
                                                        : static_cast<int>(st.phase);
    if (ideal) {
      sample = 1;
    } else if (a > page.window_start && a < 92) {
      st.ripple_level = sample;
    } else {
      // The phase starts at 0 and moves in steps of 4, so it meets 92 exactly. The held level then
      // falls in a straight line from 1: 27 samples later it is 1 - 27/270 = 0.9.
      if (a == 92) st.discharge_level = 1;
      st.ripple_level = st.discharge_level;
      st.discharge_level -= kDischargePerSample;
    }
    const float w = rectify(page, sample) * kAmplitude + kOffset;
    // With full-wave rectification the samples that charge in the negative half-cycle are below
    // zero; fabs folds them up to the positive side.
    const float level =
        (full_wave ? std::fabs(st.ripple_level) : st.ripple_level) * kAmplitude + kOffset;
    const int x = 446 + i;
    // The rectified curve lies between y 91 and 161, so this short wipe is enough and spares the
    // texts above and below it in the box.
    s.draw_line({x, 89}, {x, 168}, 0);
    if (st.smoothing_state == Smoothing::Under)
      s.draw_line({previous_x, plot_y(st.previous_level)}, {x, plot_y(level)}, 15);
    else
      s.draw_line({previous_x, plot_y(st.previous_output)}, {x, plot_y(w)}, 15);
    previous_x = x;
    st.previous_output = w;
    st.previous_level = level;
  }
  st.previous_x = previous_x;
}

std::string calculation_line(const RectifierPage& page, float volts) {
  // factor and offset work in tenths of a volt, so the whole number divided by 10 keeps one
  // decimal. With 14.14 and -7, 12 V gives 162.68 tenths before conversion: the peak less a 0.7 V
  // drop.
  const float peak = static_cast<float>(to_integer(page.factor * volts + page.offset)) / 10.0f;
  std::string line = "Peak Vdc =" + number_text(volts) + std::string(page.middle_text) +
                     number_text(peak) + std::string(page.tail_text);
  line.resize(std::min(line.size(), static_cast<std::size_t>(page.cut_width)));
  return line;
}

void dc_voltage_calc(Screen& s, const RectifierPage& page, float volts) {
  print_at(s, 8, 38, 14, number_text(volts) + "V:   ");
  print_at(s, 9, page.calc_column, 14, calculation_line(page, volts));
}

namespace {
// M and Escape leave; any key not in the table shifts the waveforms, Space is the one offered.
constexpr std::array<KeyButton, 8> kRectifierKeys = {
    KeyButton{Key::of('C'), "Capacitor",
              "changes the smoothing capacitor: none, ideal, too small, in turn"},
    keys::with(keys::kPlus, "Volts up", "raises the calculator's AC voltage by 1 V"),
    keys::with(keys::kMinus, "Volts down", "lowers the calculator's AC voltage by 1 V"),
    keys::with(keys::kTimes, "Volts up 10", "raises the calculator's AC voltage by 10 V"),
    keys::with(keys::kDivide, "Volts down 10", "lowers the calculator's AC voltage by 10 V"),
    KeyButton{Key::of(' '), "Step", "moves the waveforms on by one pixel", Repeat::WhileHeld},
    keys::kSubmenu,
    keys::kSubmenuEscape};
}  // namespace

void show_rectifier_page(Runtime& rt, Module& st, const RectifierPage& page) {
  Screen& s = rt.screen;
  clear_inner_area(s);
  float volts = kStartVolts;

  print_common_texts(s, page);
  print_cells(s, page.texts);
  if (page.example == ExampleLine::Calculated)
    print_at(s, 9, page.calc_column, 14, calculation_line(page, kStartVolts));

  page.draw_transformer_part(s, st);
  prepare_capacitor_image(s, st);
  // Module outlives the page, so the state left by an earlier visit is reset; the first
  // advance_smoothing then always gives Unsmoothed.
  st.smoothing_state = Smoothing::Start;
  if (page.draw_after_capacitor) page.draw_after_capacitor(s, st);

  s.draw_box({14, 27}, {104, 323}, 15);
  s.draw_box({445, 27}, {626, 323}, 15);
  s.draw_box({154, 132}, {406, page.circuit_box_bottom}, 15);
  page.draw_circuit(s, st);
  put_capacitor(s, st, page);

  st.phase = 0;
  for (int y : {91, 161, 231}) s.draw_line({104, y}, {112, y}, 14);
  for (int y : {91, 161}) s.draw_line({438, y}, {446, y}, 14);
  sine_step(st);
  st.previous_input = st.sample * kAmplitude + kOffset;
  advance_smoothing(s, st, page);
  redraw_waveforms(s, st, page);
  rt.pace();

  rt.show_page({page.title, kRectifierKeys, page.about});
  for (;;) {
    const Key key = rt.wait_key();
    if (is_leave_key(key)) return;
    if (key.is_letter('C')) advance_smoothing(s, st, page);
    if (key.is_char('+') || key.is_char('-') || key.is_char('*') || key.is_char('/')) {
      if (key.is_char('+'))
        volts += 1;
      else if (key.is_char('-'))
        volts -= 1;
      else if (key.is_char('*'))
        volts += 10;
      else
        volts -= 10;
      volts = std::clamp(volts, 1.0f, 1000.0f);
      dc_voltage_calc(s, page, volts);
      // A calculator key leaves the waveforms where they are, while C goes on to the redraw so
      // that the output shows the new state.
      continue;
    }
    redraw_waveforms(s, st, page);
    rt.pace();
  }
}

}  // namespace voltwise::power
