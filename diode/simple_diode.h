// The simple diode page: its sweep state and one pass of the two sweeps, open to the benchmark.
#pragma once

#include "common/page_drawing.h"
#include "common/screen.h"

namespace voltwise::diode {

// Heights are pixels above the 0 V line (y = 231), 70 pixels to the volt.
struct SimpleDiodeState {
  float amplitude = 70;  // 1 V, fixed
  float offset = 70;     // 0.1 V steps of 7, -21 ... 133
  float ref_v = 0;       // -1.3 ... 2.7 V, one decimal
  float previous_input = 0;
  float previous_output = 0;
  float input_marker = 0;
  float output_marker = 0;
  float last_sine = 0;  // the sine of the last input step
  // Only the sweeps and their wipes draw in their trace rows.
  DrawnRows input_drawn{28, 322};
  DrawnRows output_drawn{42, 322};

  float input_height(float sine) const { return sine * amplitude + offset; }
  // 0.7 V below the input while the diode conducts, REF while it does not.
  float output_height(float sine) const {
    const float h = sine * amplitude + offset - 49;
    return ref_v * 70 > h ? ref_v * 70 : h;
  }
};

// One pass: the input sweep (179 columns) and its marker, the output sweep (180 columns) and
// its marker. `phase` advances 4 degrees a column.
void simple_diode_pass(Screen& s, SimpleDiodeState& st, float& phase);

}  // namespace voltwise::diode
