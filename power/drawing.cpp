/*
 * Builds the power pages' circuit symbols from lines, arcs and fills on a Screen. The colour and
 * turn count of a winding travel in Module instead of as arguments, so a caller sets them before
 * drawing one, and drawing a whole transformer overwrites both. Solid shapes are outlined first
 * and then flooded from a point inside.
 */
#include "power/drawing.h"

#include "common/page_drawing.h"

namespace voltwise::power {

// The voltwise:: prefix is needed, as the bare name would find this function first. The result
// also stays in st.sample.
float sine_step(Module& st) {
  st.sample = voltwise::sine_step(st.phase);
  return st.sample;
}

namespace {

// Gives a y-radius of 7 x 0.72 = 5.04, so an arc cut at 45 degrees ends 3.6 pixels above and below
// its centre and meets its neighbour 7 pixels on.
constexpr float kWindingAspect = 0.72f;

// n arcs of x-radius 7 stacked 7 pixels apart from (x, y), from `start` to `end` degrees, with
// a lead above and below on the side of the gap (`lead` is +1 to the right, -1 to the left).
void draw_winding(Screen& s, const Module& st, int x, int y, float start_deg, float end_deg,
                  int lead) {
  const Colour k = st.winding_colour;
  const int n = st.turns;
  s.draw_line({x + 6 * lead, y - 4}, {x + 16 * lead, y - 4}, k);
  for (int j = 0; j < n; ++j)
    s.draw_circle({x, y + 7 * j}, 7, k, start_deg * kRadiansPerDegree, end_deg * kRadiansPerDegree,
                  kWindingAspect);
  // The last arc's centre is y + 7 * (n - 1), and the lead lies 4 below it: for y 147 and 13
  // turns, 235.
  s.draw_line({x + 6 * lead, y + 7 * n - 3}, {x + 16 * lead, y + 7 * n - 3}, k);
}

}  // namespace

void draw_primary_winding(Screen& s, const Module& st, int column, int row) {
  // From 225 up to 135 degrees the arc passes through 0, which leaves its gap on the left.
  draw_winding(s, st, 8 * column - 32, 14 * row + 7, 225, 135, -1);
}

void draw_secondary_winding(Screen& s, const Module& st, int column, int row) {
  draw_winding(s, st, 8 * column, 14 * row + 7, 45, 315, +1);
}

// Callers wanting another secondary must set colour and turns after this call, not before.
void draw_transformer(Screen& s, Module& st, int column, int row) {
  const int x = 8 * column, y = 14 * row + 7;
  for (int dx : {20, 16, 12}) s.draw_line({x - dx, y - 4}, {x - dx, y + 86}, 14);
  st.winding_colour = 15;
  st.turns = 13;
  draw_primary_winding(s, st, column, row);
  st.turns = 13;
  st.winding_colour = 15;
  draw_secondary_winding(s, st, column, row);
}

void polyline(Screen& s, std::initializer_list<Point> points, Colour colour) {
  if (points.size() < 2) return;
  const Point* p = points.begin();
  s.draw_line(p[0], p[1], colour);
  // Each segment starts where the last one ended, so no other drawing may come between them. With
  // two points the loop does not run.
  for (p += 2; p != points.end(); ++p) s.draw_line_to(*p, colour);
}

void junction_dot(Screen& s, Point centre) {
  s.draw_circle(centre, 3, 15);
  s.flood_fill(centre, 15, 15);
}

void put_dot(Screen& s, const Module& st, Point centre) {
  // OR keeps the wires already under the image; st.dot_image must be ready beforehand.
  s.put_image({centre.x - 3, centre.y - 4}, st.dot_image, PutAction::Or);
}

void draw_bridge_diode(Screen& s, const BridgeDiode& d) {
  const Point* t = d.triangle;
  polyline(s, {t[0], t[1], t[2], t[0]}, 14);
  s.flood_fill(d.triangle_seed, 14, 14);
  const Point* b = d.bar;
  polyline(s, {b[0], b[1], b[2], b[3], b[0]}, 14);
  s.flood_fill(d.bar_seed, 14, 14);
}

void voltage_arrow(Screen& s, int x, int top, int bottom) {
  s.draw_line({x, top}, {x, bottom}, 15);
  polyline(s, {{x - 4, top + 4}, {x, top}, {x + 4, top + 4}}, 15);
  polyline(s, {{x - 4, bottom - 4}, {x, bottom}, {x + 4, bottom - 4}}, 15);
}

}  // namespace voltwise::power
