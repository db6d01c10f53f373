// Topic 4: power supply miscellany, a static page of three circuits: a zener buffer, a fixed
// voltage regulator and an autotransformer. Drawn in a fixed order, since text cells are opaque.
#include <array>

#include "common/page_drawing.h"
#include "power/drawing.h"
#include "power/module.h"

namespace voltwise::power {

namespace {

constexpr std::array<TextCell, 4> kHeading = {{
    {2, 29, 10, "POWER SUPPLY MISCELLANY", Break::Yes},
    {24, 23, 10, " MENU "},
    {0, 0, 14, "<M>"},
    {0, 0, 11, "     NO OTHER CONTROLS"},
}};

constexpr std::array<TextCell, 11> kZenerLabels = {{
    {4, 7, 11, "ZENER BUFFER", Break::Yes},
    {6, 6, 10, "Vdc IN", Break::Yes},
    {20, 7, 10, "0V", Break::Yes},
    {19, 9, 10, "C1 C2", Break::Yes},
    {9, 9, 10, "R1", Break::Yes},
    {14, 4, 10, "D1", Break::Yes},
    {11, 18, 10, "TR1", Break::Yes},
    {16, 16, 10, "Vout", Break::Yes},
    {17, 15, 15, "LOAD", Break::Yes},
    {21, 5, 11, "Vout = Zener", Break::Yes},
    {22, 5, 11, "voltage - 0.7V", Break::Yes},
}};

// Kept apart from kZenerLabels so that these can be printed just before the transistor's own
// lines.
constexpr std::array<TextCell, 3> kTransistorLabels = {{
    {10, 16, 14, "c", Break::Yes},
    {11, 11, 14, "b", Break::Yes},
    {13, 16, 14, "e", Break::Yes},
}};

// Order matters on rows 6 and 7: the long cells with blanks in the middle come first, and "IN
// OUT" and "COM" are then printed into those blanks. The other way round the blanks would wipe
// them.
constexpr std::array<TextCell, 20> kRegulatorLabels = {{
    {4, 25, 11, "FIXED VOLTAGE REGULATOR", Break::Yes},
    {6, 25, 10, "Vdc                Vout", Break::Yes},
    {7, 25, 10, " C1                C2", Break::Yes},
    {8, 32, 10, "IC1", Break::Yes},
    {9, 25, 10, " 0V", Break::Yes},
    {6, 32, 14, "IN  OUT", Break::Yes},
    {7, 34, 14, "COM", Break::Yes},
    {10, 25, 11, "Type examples 1A:", Break::Yes},
    {11, 25, 14, "7805  +5V   7806  +6V", Break::Yes},
    {12, 25, 14, "7808  +8V   7809  +9V", Break::Yes},
    {13, 25, 14, "7812  +12V  7815  +15V", Break::Yes},
    {14, 25, 11, "Type examples 100mA:", Break::Yes},
    {15, 25, 14, "78L05 +5V   78L06 +6V", Break::Yes},
    {16, 25, 14, "78L08 +8V   78L09 +9V", Break::Yes},
    {17, 25, 14, "78L12 +12V  78L15 +15V", Break::Yes},
    {19, 25, 11, "Also in -VE versions:", Break::Yes},
    {20, 25, 14, "Prefix 79 instead of 78", Break::Yes},
    {21, 25, 11, "Typical cap values:", Break::Yes},
    {22, 25, 14, "C1 330n  C2 100n", Break::Yes},
    {18, 25, 10, "Vdc must be >= Vout +2V", Break::Yes},
}};

constexpr std::array<TextCell, 12> kAutotransformerLabels = {{
    {4, 57, 11, "AUTOTRANSFORMER", Break::Yes},
    {6, 61, 10, "TAP 3", Break::Yes},
    {8, 61, 10, "TAP 2", Break::Yes},
    {10, 54, 10, "AC supply in", Break::Yes},
    {12, 61, 10, "TAP 1", Break::Yes},
    {15, 54, 10, "AC supply in", Break::Yes},
    {17, 51, 11, "TAP 1  AC reduction", Break::Yes},
    {18, 51, 11, "TAP 2  AC increase", Break::Yes},
    {19, 51, 11, "TAP 3  AC greater increase", Break::Yes},
    {21, 51, 10, "NOTE:"},
    {21, 56, 14, " Autotransformers do", Break::Yes},
    {22, 51, 14, "not provide mains isolation", Break::Yes},
}};

void draw_zener_buffer(Screen& s) {
  // Zener diode D1: a triangle pointing up and its bar with a hook.
  polyline(s, {{44, 196}, {60, 196}, {52, 182}, {44, 196}}, 14);
  // The fill has to come before the input wire, which runs down x 52 through the middle of this
  // triangle in the same colour and would cut it in two.
  s.flood_fill({53, 194}, 14, 14);
  polyline(s, {{62, 182}, {44, 182}, {40, 186}, {41, 186}, {44, 183}, {62, 183}}, 14);
  // Input wire with R1, down past the zener.
  polyline(s,
           {{52, 86},
            {52, 110},
            {56, 112},
            {48, 116},
            {56, 120},
            {48, 124},
            {56, 128},
            {52, 130},
            {52, 264}},
           14);
  // The output wire stops at y 221 and the 0V wire at 240, leaving a gap for the load; the dots at
  // 219 and 242 mark its ends.
  s.draw_line({114, 174}, {114, 221}, 14);
  polyline(s, {{52, 248}, {114, 248}, {114, 240}}, 14);
  // C1 and C2.
  s.draw_line({72, 157}, {72, 203}, 14);
  // The plates of C1 fill y 203 to 208 and 212 to 217, leaving three blank rows between them. C2
  // uses the same heights.
  s.fill_box({64, 203}, {80, 208}, 14);
  s.fill_box({64, 212}, {80, 217}, 14);
  s.draw_line({72, 218}, {72, 248}, 14);
  polyline(s, {{94, 203}, {94, 187}, {113, 187}}, 14);
  s.fill_box({86, 203}, {102, 208}, 14);
  s.fill_box({86, 212}, {102, 217}, 14);
  s.draw_line({94, 218}, {94, 248}, 14);

  // Transistor TR1.
  print_cells(s, kTransistorLabels);
  // Sets the start for the chain of draw_line_to calls, which runs from the input wire through
  // collector and base to emitter. Nothing else may draw in between.
  s.plot_point({53, 98}, 14);
  s.draw_line_to({114, 98}, 14);
  s.draw_line_to({114, 140}, 14);
  s.draw_line_to({98, 156}, 14);
  s.draw_line_to({114, 172}, 14);
  s.draw_line({98, 156}, {52, 156}, 14);
  s.draw_circle({109, 156}, 18, 14, std::nullopt, std::nullopt, 1.0f);
  for (Point p : {Point{52, 98}, Point{52, 156}, Point{52, 248}, Point{72, 156}, Point{72, 248},
                  Point{94, 248}, Point{114, 187}, Point{114, 219}, Point{114, 242}})
    junction_dot(s, p);
  polyline(s, {{114, 164}, {114, 171}, {106, 171}, {114, 163}}, 14);
  // The emitter line runs through the arrowhead in the same yellow and splits it, so each part
  // needs its own fill: at x 110 the line is at y 168, just above this seed, and at x 113 it is at
  // 171, below the next one.
  s.flood_fill({110, 169}, 14, 14);
  s.flood_fill({113, 167}, 14, 14);
}

void draw_regulator(Screen& s, const Module& st) {
  s.draw_box({184, 35}, {380, 315}, 15);
  s.draw_box({244, 68}, {308, 99}, 15);
  s.draw_line({220, 76}, {244, 76}, 15);
  s.draw_line({308, 76}, {336, 76}, 15);
  s.draw_line({220, 118}, {336, 118}, 15);
  s.draw_line({275, 100}, {275, 118}, 15);
  // One pass for each capacitor, C1 on the input side at x 230 and C2 on the output side at 326,
  // between the rails at y 76 and 118.
  for (int x : {230, 326}) {
    s.draw_line({x, 76}, {x, 84}, 14);
    s.draw_line({x, 99}, {x, 118}, 14);
    s.fill_box({x - 8, 84}, {x + 8, 89}, 14);
    s.fill_box({x - 8, 93}, {x + 8, 98}, 14);
  }
  // These dots are the stored image, which is why this routine needs st while the other two
  // circuits do not.
  for (Point p :
       {Point{230, 76}, Point{230, 118}, Point{326, 76}, Point{326, 118}, Point{275, 118}})
    put_dot(s, st, p);
}

// The winding has 18 arcs at a pitch of 7, with its ends at y 77 and 204. Counted from the bottom,
// the leads at 161, 133, 105 and 77 have 6, 10, 14 and 18 arcs below them. The supply goes to the
// 10-arc lead and the bottom one, so TAP 1 gives 6/10 of the input, TAP 2 14/10 and TAP 3 18/10,
// which agrees with the reduction and increases in the labels. Moving a lead changes those ratios.
void draw_autotransformer(Screen& s) {
  s.draw_box({396, 35}, {620, 315}, 15);
  for (int x : {556, 560, 564}) s.draw_line({x, 77}, {x, 203}, 14);
  s.draw_line({538, 77}, {528, 77}, 15);
  for (int k = 0; k < 18; ++k)
    s.draw_circle({544, 81 + 7 * k}, 7, 15, 225 * kRadiansPerDegree, 135 * kRadiansPerDegree,
                  0.72f);
  s.draw_line({538, 204}, {528, 204}, 15);
  s.draw_line({522, 77}, {530, 77}, 15);
  s.draw_line({522, 105}, {538, 105}, 15);
  s.draw_line({522, 133}, {538, 133}, 15);
  s.draw_line({522, 161}, {538, 161}, 15);
  s.draw_line({522, 204}, {530, 204}, 15);
}

}  // namespace

// Each circuit's labels are printed before its lines, because a cell printed afterwards would
// blank what lies under it. The page is static, so all drawing must be done before the wait for
// the menu key.
void show_miscellany_page(Runtime& rt, Module& st) {
  rt.show_page({"Power supply miscellany", kReferencePageKeys,
                "A reference page: voltage regulators that hold a supply's output steady, and the "
                "autotransformer, a transformer with one tapped winding."});
  Screen& s = rt.screen;
  clear_inner_area(s);
  print_cells(s, kHeading);
  print_cells(s, kZenerLabels);
  draw_zener_buffer(s);
  print_cells(s, kRegulatorLabels);
  draw_regulator(s, st);
  print_cells(s, kAutotransformerLabels);
  draw_autotransformer(s);
  // The zener buffer's frame, which its own routine leaves out. It shares top 35 and bottom 315
  // with the other two frames, with 16 pixels between neighbours.
  s.draw_box({16, 35}, {168, 315}, 15);
  wait_for_menu_key(rt);
}

}  // namespace voltwise::power
