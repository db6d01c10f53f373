// Drawing routines the power-supply pages share: the transformer symbol and its windings,
// polylines and the two kinds of junction dot.
#pragma once

#include <initializer_list>

#include "common/screen.h"
#include "power/module.h"

namespace voltwise::power {

// Degrees to the radians draw_circle takes.
inline constexpr float kRadiansPerDegree = 0.01745329251993889f;

// The core and both 13-turn windings at text column `column`, text row `row`; leaves turns 13.
void draw_transformer(Screen& s, Module& st, int column, int row);
// `st.turns` arcs in `st.winding_colour`, bulging right towards a core at their right.
void draw_primary_winding(Screen& s, const Module& st, int column, int row);
// `st.turns` arcs in `st.winding_colour`, bulging left towards a core at their left.
void draw_secondary_winding(Screen& s, const Module& st, int column, int row);

// Straight lines through the points in turn.
void polyline(Screen& s, std::initializer_list<Point> points, Colour colour);
// A white dot of radius 3 drawn and filled at `centre`.
void junction_dot(Screen& s, Point centre);
// The dot image put with OR so that its dot is centred on `centre`.
void put_dot(Screen& s, const Module& st, Point centre);
// A diode of a bridge drawn on the slant: a right triangle whose right-angle corner points along
// the current, and the cathode bar just beyond it, each outlined and then filled in yellow.
struct BridgeDiode {
  Point triangle[3];
  Point triangle_seed;
  Point bar[4];
  Point bar_seed;
};
void draw_bridge_diode(Screen& s, const BridgeDiode& d);

// A double-headed vertical arrow in white from y `top` to y `bottom`.
void voltage_arrow(Screen& s, int x, int top, int bottom);

}  // namespace voltwise::power
