// Topic 0: the transformer principle page.
#include "power/transformer.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "power/drawing.h"
#include "power/module.h"

namespace voltwise::power {

namespace {

constexpr float kBaseline = 56;  // the value of the zero line, y = 175
// A peak then reaches 231 - (56 + 133) = y 42 and a trough y 308, inside the boxes' y 27 to 323.
// At 2.5 V per pixel the limit is met at 332.5 V.
constexpr float kMaxAmplitude = 133;
constexpr float kVoltsPerPixel = 2.5f;

constexpr std::array<TextCell, 5> kTitleTexts = {{
    {2, 30, 10, "TRANSFORMER PRINCIPLE"},
    {2, 6, 11, "INPUT VOLTAGE AC"},
    {2, 60, 11, "OUTPUT VOLTAGE AC"},
    {4, 31, 11, "TURNS RATIO"},
    {0, 0, 14, " PRI:SEC"},
}};

constexpr std::array<TextCell, 7> kControlTexts = {{
    {20, 37, 10, "CONTROLS:"},
    {21, 29, 14, "* / + -"},
    {0, 0, 11, " PRIMARY VOLTAGE"},
    {22, 33, 14, "\x18 \x19"},
    {0, 0, 11, " TURNS RATIO"},
    {23, 33, 14, "M  "},
    {0, 0, 11, " MENU"},
}};

constexpr std::array<TextCell, 7> kSymbolTexts = {{
    {17, 31, 14, "ISOLATING TRANSFORMER"},
    {12, 30, 11, "PRIMARY"},
    {13, 30, 11, "WINDING"},
    {14, 30, 11, "(INPUT)"},
    {12, 45, 11, "SECONDARY"},
    {13, 45, 11, "WINDING"},
    {14, 45, 11, "(OUTPUT)"},
}};

// Pixel y of a plotted value.
int plot_y(float value) { return to_integer(231.0f - value); }

// Erases column x and draws the wave's segment into it.
void plot_segment(Screen& s, DrawnRows& drawn, int previous_x, float previous_value, int x,
                  float value) {
  // The column is wiped before the new line is drawn, and the same endpoints go to the screen and
  // to `drawn`, so that its record matches the picture.
  drawn.wipe(s, x);
  const Point from{previous_x, plot_y(previous_value)}, to{x, plot_y(value)};
  s.draw_line(from, to, 10);
  drawn.line(from, to);
}

void draw_page(Screen& s, Module& st, const TransformerValues& v) {
  clear_inner_area(s);
  print_cells(s, kTitleTexts);
  s.set_colour(14);
  s.locate(5, 43);
  s.print_number(static_cast<float>(v.primary_part));
  s.print_text(":");
  s.print_number(static_cast<float>(v.secondary_part));
  print_at(s, 7, 29, 11, "V PRI (RMS)   V SEC (RMS)");
  s.set_colour(14);
  s.locate(8, 30);
  s.print_number(v.vp);
  s.print_text("Vac");
  s.locate(8, 44);
  s.print_number(v.vp * v.ratio);
  s.print_text("Vac");
  print_cells(s, kControlTexts);

  // apply_change moves symbol_row to 10 for a shortened winding and Module keeps it between
  // visits, so it is set afresh here.
  st.symbol_column = 42;
  st.symbol_row = 9;
  draw_transformer(s, st, st.symbol_column, st.symbol_row);
  print_cells(s, kSymbolTexts);
  s.draw_box({14, 27}, {194, 323}, 15);
  s.draw_box({445, 27}, {626, 323}, 15);
}

// Redraws the windings for the regime of the new ratio, and the texts that change.
void apply_change(Screen& s, Module& st, TransformerValues& v) {
  s.set_colour(14);
  v.vp = std::clamp(v.vp, 1.0f, 500.0f);
  v.ratio = static_cast<float>(v.secondary_part) / static_cast<float>(v.primary_part);
  const int c = st.symbol_column;
  // The comparisons can be exact because 1/2, 1/1 and 2/1 are exact in a float. Further ratios
  // such as 3:1 match no branch and keep the symbol of 2:1 or 1:2, which the steps pass on the
  // way.
  if (v.ratio == 0.5f) {
    // The old winding is erased with the turns and row it was drawn with, so both must change
    // after the erasing and before the redraw.
    st.winding_colour = 0;
    draw_secondary_winding(s, st, c, st.symbol_row);
    st.turns = 9;
    st.symbol_row = 10;
    st.winding_colour = 15;
    draw_secondary_winding(s, st, c, st.symbol_row);
    print_at(s, 17, 31, 14, "STEP-DOWN TRANSFORMER");
  } else if (v.ratio == 1.0f) {
    // One turns value and one row serve both windings and do not tell which was shortened, so both
    // are erased and redrawn at 13 turns.
    st.winding_colour = 0;
    draw_secondary_winding(s, st, c, st.symbol_row);
    draw_primary_winding(s, st, c, st.symbol_row);
    st.turns = 13;
    st.symbol_row = 9;
    st.winding_colour = 15;
    draw_secondary_winding(s, st, c, st.symbol_row);
    draw_primary_winding(s, st, c, st.symbol_row);
    print_at(s, 17, 31, 14, "ISOLATING TRANSFORMER");
  } else if (v.ratio == 2.0f) {
    st.winding_colour = 0;
    draw_primary_winding(s, st, c, st.symbol_row);
    st.turns = 9;
    st.symbol_row = 10;
    st.winding_colour = 15;
    draw_primary_winding(s, st, c, st.symbol_row);
    print_at(s, 17, 31, 14, " STEP-UP TRANSFORMER ");
  }
  const std::string primary = "    " + number_text(static_cast<float>(v.primary_part));
  // Keeping the last four characters right-aligns the primary part, so the colon holds its column;
  // the blanks at the end cover digits of a longer secondary part.
  const std::string ratio_text = primary.substr(primary.size() - 4) + " :" +
                                 number_text(static_cast<float>(v.secondary_part)) + "  ";
  print_at(s, 5, 41, 14, ratio_text);
  s.locate(8, 30);
  s.print_number(v.vp);
  s.print_text("VAC  ", Break::Yes);
  // The secondary voltage is kept as a whole number, and transformer_pass takes the height of the
  // right-hand wave from it: 100 V at 3:1 gives 33.
  v.vs = static_cast<float>(to_integer(v.vp * v.ratio));
  s.locate(8, 44);
  s.print_number(v.vs);
  s.print_text("VAC  ");
  s.set_colour(15);
}

void set_parts(TransformerValues& v) {
  // A positive step is the primary's part and a negative one the secondary's: 3 gives 3:1, 1 and
  // -1 both give 1:1, and -3 gives 1:3. The key loop skips 0, which would make the secondary part
  // 0.
  if (v.ratio_step >= 1) {
    v.primary_part = v.ratio_step;
    v.secondary_part = 1;
  } else {
    v.primary_part = 1;
    v.secondary_part = -v.ratio_step;
  }
}

}  // namespace

void transformer_pass(Screen& s, Module& st, TransformerValues& v) {
  const float a1 = std::min(v.vp / kVoltsPerPixel, kMaxAmplitude);
  const float a2 = std::min(v.vs / kVoltsPerPixel, kMaxAmplitude);
  // Colour 0 blanks the notice out when the wave fits. The equality is exact because std::min
  // returns the limit itself.
  print_at(s, 3, 59, a2 == kMaxAmplitude ? 13 : 0, "MAX SCREEN ALLOWS");
  print_at(s, 3, 5, a1 == kMaxAmplitude ? 13 : 0, "MAX SCREEN ALLOWS");

  int previous_x = 15;
  // The two loops take 179 + 180 = 359 samples, or 1436 degrees, 4 short of four cycles, so each
  // pass starts one sample earlier and the waves move one pixel right. The right-hand loop is two
  // whole cycles, so left_previous still leads into the next pass's first sample.
  for (int i = 1; i <= 179; ++i) {
    const float value = sine_step(st) * a1 + kBaseline;
    plot_segment(s, v.drawn, previous_x, v.left_previous, 14 + i, value);
    previous_x = 14 + i;
    v.left_previous = value;
  }
  previous_x = 446;
  // The sample is stored without its amplitude, so the last one of the left-hand wave can be
  // rescaled to start the right-hand one.
  float previous = st.sample * a2 + kBaseline;
  for (int i = 0; i <= 179; ++i) {
    const float value = sine_step(st) * a2 + kBaseline;
    plot_segment(s, v.drawn, previous_x, previous, 446 + i, value);
    previous_x = 446 + i;
    previous = value;
  }
}

namespace {
constexpr std::array<KeyButton, 8> kTransformerKeys = {
    keys::with(keys::kUp, "Step up", "gives the secondary more turns (towards step-up)"),
    keys::with(keys::kDown, "Step down", "gives the primary more turns (towards step-down)"),
    keys::with(keys::kPlus, "Volts up", "raises the primary voltage by 1 V"),
    keys::with(keys::kMinus, "Volts down", "lowers the primary voltage by 1 V"),
    keys::with(keys::kTimes, "Volts up 10", "raises the primary voltage by 10 V"),
    keys::with(keys::kDivide, "Volts down 10", "lowers the primary voltage by 10 V"),
    keys::kSubmenu,
    keys::kSubmenuEscape};

constexpr std::string_view kTransformerAbout =
    "A transformer with its primary and secondary waves moving side by side. The turns ratio "
    "decides whether the secondary voltage is lower, the same or higher than the primary's.";
}  // namespace

void show_transformer_page(Runtime& rt, Module& st) {
  Screen& s = rt.screen;
  TransformerValues v;
  draw_page(s, st, v);
  st.phase = 0;
  // This takes the sine of 0, which matches the baseline given to left_previous, and leaves the
  // phase at 4 degrees for the first plotted column.
  sine_step(st);
  v.left_previous = kBaseline;

  rt.show_page({"Transformer principle", kTransformerKeys, kTransformerAbout});
  for (;;) {
    transformer_pass(s, st, v);
    rt.pace();
    const Key key = rt.poll_key();
    // Without a key the loop goes straight to the next pass, so the waves keep moving; texts and
    // windings are redrawn after a change alone.
    if (!key) continue;
    if (is_leave_key(key)) return;
    if (key.is_char('+'))
      v.vp += 1;
    else if (key.is_char('-'))
      v.vp -= 1;
    else if (key.is_char('*'))
      v.vp += 10;
    else if (key.is_char('/'))
      v.vp -= 10;
    else if (key == Key::Up) {
      if (--v.ratio_step == 0) v.ratio_step = -1;
      set_parts(v);
    } else if (key == Key::Down) {
      if (++v.ratio_step == 0) v.ratio_step = 1;
      set_parts(v);
    } else {
      continue;
    }
    apply_change(s, st, v);
  }
}

}  // namespace voltwise::power
