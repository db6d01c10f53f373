// The transformer principle page: a transformer between two boxes of scrolling sine waves, the
// primary voltage and the turns ratio set from the keyboard.
#pragma once

#include "common/page_drawing.h"
#include "common/screen.h"
#include "power/module.h"

namespace voltwise::power {

// The rows each column of the waves is wiped over before its step is drawn.
inline constexpr int kWaveTop = 42, kWaveBottom = 322;

// The page's values, set afresh on every entry.
struct TransformerValues {
  float vp = 240;      // primary volts RMS, 1-500
  float vs = 240;      // secondary volts RMS, a whole number
  int ratio_step = 1;  // never 0; r >= 1 is r:1, r <= -1 is 1:-r
  int primary_part = 1;
  int secondary_part = 1;
  float ratio = 1;           // secondary part / primary part
  float left_previous = 56;  // the left wave's last value, carried from pass to pass
  // Only the waves and their wipes draw in the boxes' trace rows.
  DrawnRows drawn{kWaveTop, kWaveBottom};
};

// One pass of the frame loop: the clamp notices and both waves, one pixel column a sample.
void transformer_pass(Screen& s, Module& st, TransformerValues& v);

}  // namespace voltwise::power
