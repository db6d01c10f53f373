// Topic 5: negative and dual-rail supplies, a static page of four framed circuits. Drawn in a
// fixed order: text cells are opaque, capacitors are copied by exclusive-or or OR puts, and four
// labels are moved off the text grid after they are printed.
#include <array>

#include "common/page_drawing.h"
#include "power/drawing.h"
#include "power/module.h"

namespace voltwise::power {

namespace {

constexpr std::array<TextCell, 5> kHeading = {{
    {2, 22, 10, "NEGATIVE AND DUAL-RAIL POWER SUPPLIES", Break::Yes},
    {18, 69, 10, "MENU "},
    {0, 0, 14, "<M>"},
    {20, 69, 11, "NO OTHER", Break::Yes},
    {21, 69, 11, "CONTROLS", Break::Yes},
}};

constexpr std::array<TextCell, 6> kHalfWaveLabels = {{
    {11, 8, 10, "NEGATIVE HALF-WAVE", Break::Yes},
    {12, 4, 14, "Vdc = -(Vac x 1.414 - 0.7)", Break::Yes},
    {7, 4, 11, "PRI", Break::Yes},
    {7, 27, 14, "RL", Break::Yes},
    {4, 27, 14, "0V", Break::Yes},
    {10, 26, 14, "-VE", Break::Yes},
}};

// The factor is about half of the half-wave circuit's 1.414 because Vac spans the whole tapped
// winding and each half feeds its own diode: 12 V gives -(8.52 - 0.7) = -7.82 V.
constexpr std::array<TextCell, 9> kBiPhaseLabels = {{
    {16, 13, 11, "SEC", Break::Yes},
    {20, 13, 11, "SEC", Break::Yes},
    {17, 16, 14, "Vac", Break::Yes},
    {18, 32, 14, "RL", Break::Yes},
    {18, 4, 11, "PRI", Break::Yes},
    {22, 5, 10, "NEGATIVE FULL-WAVE BI-PHASE", Break::Yes},
    {23, 6, 14, "Vdc = -(Vac x 0.71 - 0.7)", Break::Yes},
    {15, 32, 14, "0V", Break::Yes},
    {21, 31, 14, "-VE", Break::Yes},
}};

constexpr std::array<TextCell, 6> kBridgeLabels = {{
    {16, 39, 10, "NEGATIVE FULL-WAVE BRIDGE", Break::Yes},
    {17, 38, 11, "As for Positive Full-Wave", Break::Yes},
    {18, 38, 11, "Bridge but with +VE used", Break::Yes},
    {19, 38, 11, "as 0V, and 0V used as -VE", Break::Yes},
    {21, 43, 14, "AC  BRIDGE   0V", Break::Yes},
    {22, 43, 14, "AC  CIRCUIT  -VE", Break::Yes},
}};

constexpr std::array<TextCell, 8> kDualRailLabels = {{
    {5, 73, 14, "RL+", Break::Yes},
    {5, 47, 11, "SEC", Break::Yes},
    {9, 47, 11, "SEC", Break::Yes},
    {9, 73, 14, "RL-", Break::Yes},
    {7, 38, 11, "PRI", Break::Yes},
    {12, 37, 10, "DUAL-RAIL SUPPLY", Break::Yes},
    {13, 44, 14, "+Vdc =   Vac x 0.71 - 1.4", Break::Yes},
    {14, 44, 14, "-Vdc = -(Vac x 0.71 - 1.4)", Break::Yes},
}};

constexpr std::array<TextCell, 3> kRailLabels = {{
    {4, 74, 14, "+VE", Break::Yes},
    {8, 73, 14, "0V", Break::Yes},
    {12, 74, 14, "-VE", Break::Yes},
}};

// A diode pointing left with its apex at (a, c), and its cathode bar at the apex.
void left_diode(Screen& s, int a, int c) {
  // The outline must be closed before the fill, which starts one pixel inside the base and is
  // bounded by colour 14; a gap would let it spread over the page.
  polyline(s, {{a + 20, c - 10}, {a, c}, {a + 20, c + 10}, {a + 20, c - 10}}, 14);
  s.flood_fill({a + 19, c}, 14, 14);
  s.fill_box({a, c - 10}, {a - 2, c + 10}, 14);
}

// A diode pointing right, its triangle's base at x = b and its apex and cathode bar at b + 20.
void right_diode(Screen& s, int b, int c) {
  polyline(s, {{b, c - 10}, {b + 20, c}, {b, c + 10}, {b, c - 10}}, 14);
  s.flood_fill({b + 1, c}, 14, 14);
  s.fill_box({b + 20, c - 10}, {b + 22, c + 10}, 14);
}

// A resistor at x from y `top` to y `bottom`, its zigzag starting at y `zig`.
void zigzag_resistor(Screen& s, int x, int top, int bottom, int zig) {
  // The zigzag takes 20 rows, so `bottom` must not be less than zig + 20. The bi-phase load, with
  // zig 238, bends from y 238 to 258 and runs straight to 276.
  polyline(s,
           {{x, top},
            {x, zig},
            {x + 4, zig + 2},
            {x - 4, zig + 6},
            {x + 4, zig + 10},
            {x - 4, zig + 14},
            {x + 4, zig + 18},
            {x, zig + 20},
            {x, bottom}},
           11);
}

// The transformer with its secondary taken away, ready for the windings a section draws.
void transformer_without_secondary(Screen& s, Module& st, int column, int row) {
  // The secondary is erased by drawing its 13 turns again in colour 0. The colour returns to 15
  // but turns stays at 13, so a section sets its own number before drawing its windings.
  draw_transformer(s, st, column, row);
  st.turns = 13;
  st.winding_colour = 0;
  draw_secondary_winding(s, st, column, row);
  st.winding_colour = 15;
}

// Moves the label inside rectangle a-b so that its corner comes to `to`.
void move_label(Screen& s, Image& scratch, Point a, Point b, Point to) {
  // Exclusive-or of the copy over itself leaves black, and the OR put keeps wires already at the
  // target. The old place is cleared first because the two rectangles overlap for all four labels.
  // Whatever else lies inside a-b moves too.
  scratch = s.capture_rect(a, b);
  s.put_image(a, scratch, PutAction::Xor);
  s.put_image(to, scratch, PutAction::Or);
}

// Both right-hand diodes point to the bridge's right corner (494, 91), which feeds the +VE rail;
// both left-hand ones point away from the left corner (426, 91), on the -VE rail. The lower pair's
// outlines mirror the upper pair's, y becoming 183 - y: 63 becomes 120.
constexpr std::array<BridgeDiode, 4> kDualRailDiodes = {{
    {{{480, 63}, {480, 77}, {466, 77}},
     {479, 69},
     {{473, 84}, {487, 70}, {489, 72}, {475, 86}},
     {476, 84}},
    {{{446, 86}, {446, 72}, {432, 72}},
     {445, 78},
     {{439, 65}, {453, 79}, {455, 77}, {441, 63}},
     {442, 65}},
    {{{480, 120}, {480, 106}, {466, 106}},
     {479, 112},
     {{473, 99}, {487, 113}, {489, 111}, {475, 97}},
     {476, 99}},
    {{{446, 97}, {446, 111}, {432, 111}},
     {445, 103},
     {{439, 118}, {453, 104}, {455, 106}, {441, 120}},
     {442, 118}},
}};

void draw_bi_phase_section(Screen& s, Module& st, const Image& scratch) {
  transformer_without_secondary(s, st, 11, 14);
  st.turns = 5;
  draw_secondary_winding(s, st, 11, 14);
  draw_secondary_winding(s, st, 11, 18);
  voltage_arrow(s, 132, 216, 274);
  print_cells(s, kBiPhaseLabels);
  s.draw_box({14, 188}, {274, 331}, 15);

  // The cathodes join the upper rail, which is therefore the most positive point: the 0V
  // rail, with the centre tap below it as -VE (a positive supply taken from its + side).
  right_diode(s, 155, 213);
  right_diode(s, 155, 275);
  zigzag_resistor(s, 240, 214, 276, 238);
  s.draw_line({129, 213}, {155, 213}, 14);
  s.draw_line({177, 213}, {257, 213}, 14);
  s.draw_line({129, 213}, {129, 199}, 14);
  s.draw_line({129, 199}, {105, 199}, 14);
  s.draw_line({105, 235}, {105, 255}, 14);
  // The centre tap goes to the lower rail. It crosses the lower diode's wire at (189, 245) without
  // a dot, which marks a crossing and not a joint.
  polyline(s, {{105, 245}, {201, 245}, {201, 277}}, 14);
  junction_dot(s, {105, 245});
  s.draw_line({129, 277}, {129, 291}, 14);
  s.draw_line({129, 291}, {105, 291}, 14);
  junction_dot(s, {240, 277});
  s.draw_line({129, 277}, {155, 277}, 14);
  polyline(s, {{173, 277}, {189, 277}, {189, 214}}, 14);
  junction_dot(s, {189, 213});
  s.draw_line({201, 277}, {257, 277}, 14);
  // The image was captured with its corner at (162, 56), so it moves 48 right and 154 down: its
  // dots at y 59 and 123 land on the rails at 213 and 277.
  s.put_image({210, 210}, scratch, PutAction::Xor);
  put_dot(s, st, {240, 213});
}

void draw_dual_rail_section(Screen& s, Module& st, Image& scratch) {
  print_cells(s, kDualRailLabels);
  s.draw_line({538, 46}, {538, 62}, 14);
  s.draw_box({530, 62}, {546, 67}, 14);
  s.fill_box({530, 71}, {546, 76}, 14);
  s.draw_line({538, 77}, {538, 101}, 14);
  // Captured before the box, bridge and wires are drawn, so that the copy for the lower capacitor
  // holds the symbol alone. It replaces the half-wave capacitor in scratch, so the bi-phase
  // section must be finished by now.
  scratch = s.capture_rect({528, 34}, {548, 106});
  s.draw_box({284, 32}, {614, 204}, 15);

  transformer_without_secondary(s, st, 45, 3);
  st.turns = 5;
  draw_secondary_winding(s, st, 45, 3);
  draw_secondary_winding(s, st, 45, 7);
  voltage_arrow(s, 404, 48, 134);
  print_at(s, 6, 50, 14, "Vac", Break::Yes);

  polyline(s, {{494, 91}, {460, 57}, {426, 91}, {460, 125}, {494, 91}}, 11);
  for (const BridgeDiode& d : kDualRailDiodes) draw_bridge_diode(s, d);
  zigzag_resistor(s, 562, 46, 102, 60);
  zigzag_resistor(s, 562, 99, 155, 113);

  polyline(s, {{494, 91}, {502, 91}, {502, 45}, {570, 45}}, 14);
  polyline(s, {{376, 45}, {460, 45}, {460, 59}}, 14);
  polyline(s, {{376, 137}, {460, 137}, {460, 123}}, 14);
  s.draw_line({377, 81}, {377, 101}, 14);
  // The centre tap passes below the bridge to (538, 105), between the two capacitors, and so
  // becomes the common 0V line. It crosses the lower secondary wire at (393, 137) without a dot.
  polyline(s, {{377, 91}, {393, 91}, {393, 147}, {512, 147}, {512, 105}, {538, 105}}, 14);
  s.draw_line({538, 91}, {562, 91}, 14);
  s.draw_line({562, 105}, {570, 105}, 14);
  polyline(s, {{426, 91}, {418, 91}, {418, 155}, {570, 155}}, 14);

  for (Point p : {Point{538, 155}, Point{538, 105}, Point{538, 91}, Point{538, 45}, Point{377, 91},
                  Point{562, 45}, Point{562, 91}, Point{562, 105}, Point{562, 155}})
    put_dot(s, st, p);
  for (Point p : {Point{460, 59}, Point{460, 122}, Point{426, 91}, Point{492, 91}})
    junction_dot(s, p);
  // The copy lands 54 rows lower, so the second capacitor runs from y 100 to 155. Wires of colour
  // 14 are already there: OR keeps them (14 | 14 = 14), while exclusive-or would turn the shared
  // pixels black.
  s.put_image({528, 88}, scratch, PutAction::Or);

  print_cells(s, kRailLabels);
  // +VE moves 8 left and 4 up, -VE 8 left and 6 up; RL+ drops 6 and RL- drops 4, beside their
  // resistors' zigzags. 0V stays as printed.
  move_label(s, scratch, {580, 42}, {610, 58}, {572, 38});
  move_label(s, scratch, {580, 152}, {610, 168}, {572, 146});
  move_label(s, scratch, {572, 54}, {610, 70}, {572, 60});
  move_label(s, scratch, {572, 111}, {610, 127}, {572, 115});
}

void draw_half_wave_section(Screen& s, Module& st) {
  s.draw_box({14, 32}, {242, 176}, 15);
  transformer_without_secondary(s, st, 11, 3);
  st.turns = 9;
  draw_secondary_winding(s, st, 11, 4);
  voltage_arrow(s, 116, 62, 120);
  print_at(s, 4, 13, 11, "SEC", Break::Yes);
  print_at(s, 7, 15, 14, "Vac", Break::Yes);
  // The cathode faces the secondary, so current flows from the load back into the winding and the
  // lower rail goes negative against the 0V rail above.
  left_diode(s, 134, 123);
  s.draw_line({104, 59}, {220, 59}, 14);
  zigzag_resistor(s, 200, 60, 122, 84);
  s.draw_line({104, 123}, {134, 123}, 14);
  s.draw_line({156, 123}, {220, 123}, 14);
  junction_dot(s, {200, 59});
  junction_dot(s, {200, 123});
}

}  // namespace

void show_negative_dual_page(Runtime& rt, Module& st) {
  rt.show_page({"Negative and dual-rail supplies", kReferencePageKeys,
                "A reference page: how a supply gives a negative output, and how two supplies "
                "give a dual-rail (plus and minus) output around a common 0 V."});
  Screen& s = rt.screen;
  Image scratch;
  clear_inner_area(s);
  print_cells(s, kHeading);
  print_cells(s, kHalfWaveLabels);

  // The half-wave reservoir capacitor with its dots, kept for the bi-phase section.
  s.draw_line({172, 60}, {172, 84}, 14);
  s.draw_box({164, 84}, {180, 89}, 14);
  s.fill_box({164, 93}, {180, 98}, 14);
  s.draw_line({172, 99}, {172, 123}, 14);
  junction_dot(s, {172, 59});
  junction_dot(s, {172, 123});
  // Captured before the half-wave wires are drawn, so the copy holds just the capacitor and its
  // dots. The drawn symbol stays on screen as the half-wave circuit's own.
  scratch = s.capture_rect({162, 56}, {182, 128});

  draw_bi_phase_section(s, st, scratch);
  print_cells(s, kBridgeLabels);
  s.draw_box({284, 209}, {528, 331}, 15);
  // The labels have to be printed before this box: the opaque blanks on either side of BRIDGE
  // would wipe out its upright edges and the stubs.
  s.draw_box({364, 272}, {426, 318}, 15);
  s.draw_line({356, 287}, {364, 287}, 15);
  s.draw_line({356, 301}, {364, 301}, 15);
  s.draw_line({426, 287}, {434, 287}, 15);
  s.draw_line({426, 301}, {434, 301}, 15);
  draw_dual_rail_section(s, st, scratch);
  draw_half_wave_section(s, st);
  wait_for_menu_key(rt);
}

}  // namespace voltwise::power
