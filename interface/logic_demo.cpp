// Topic 5: two simulated square waves, A and B, sampled and drawn with A AND B, A OR B and
// A XOR B. No port access.
#include <algorithm>
#include <array>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "interface/module.h"

namespace voltwise::interface {

namespace {

// Steps two phase counters once per pixel column to get the levels of two square waves, and draws
// both with their AND, OR and XOR as five traces. The page loop alternates one full sweep with one
// look at the keyboard; while holding, it stays there until a key comes. A single Logic object
// carries phases, widths and levels between sweeps and key handling, so a changed width shows from
// the next sweep on.
constexpr TextCell kTexts[] = {
    {2, 31, 14, "DIGITAL SAMPLING AND LOGIC DEMO", Break::Yes},
};

constexpr TextCell kLabels[] = {
    {5, 6, 11, "SIGNAL A", Break::Yes},
    {8, 6, 11, "SIGNAL B", Break::Yes},
    {11, 7, 11, "A     B", Break::Yes},
    {14, 8, 11, "A    B", Break::Yes},
    {17, 7, 11, "A     B", Break::Yes},
    {22, 3, 10, "SIGNAL A =", Break::Yes},
    {23, 3, 10, "SIGNAL B =", Break::Yes},
    {11, 9, 14, "AND", Break::Yes},
    {14, 10, 14, "OR", Break::Yes},
    {17, 9, 14, "XOR", Break::Yes},
    {21, 3, 11, "CYCLE WIDTH:", Break::Yes},
    {21, 20, 11, "CONTROLS:", Break::Yes},
    {21, 52, 11, "MENU =", Break::Yes},
    {23, 52, 11, "PULSE B ON/OFF =", Break::Yes},
    {22, 20, 10, "SIGNAL A/B  =", Break::Yes},
    {23, 20, 10, "CYCLE WIDTH =", Break::Yes},
    {22, 52, 10, "HOLD ON/OFF = ", Break::Yes},
    {24, 20, 10, "SIGNAL B SHIFT (WHEN HOLDING) ="},
    {22, 34, 14, "UP/DOWN ARROWS", Break::Yes},
    {23, 34, 14, "+ - * /", Break::Yes},
    {22, 66, 14, "H", Break::Yes},
    {21, 59, 14, "M", Break::Yes},
    {23, 69, 14, "P", Break::Yes},
    {24, 52, 14, "LEFT/RIGHT ARROWS"},
};

// Base lines of the traces A, B, AND, OR, XOR; a 1 is drawn 28 pixels higher.
constexpr std::array<int, 5> kBase = {75, 117, 159, 201, 242};

// In width, phase and saved, entry 0 belongs to signal A and entry 1 to signal B. selection
// indexes width the same way, so it must stay 0 or 1.
struct Logic {
  std::array<int, 2> width = {128, 86};
  std::array<int, 2> phase = {0, 0};
  int a = 0;
  int b = 0;
  int selection = 0;
  bool pulse_b = false;
  bool hold = false;
  // Phases at the start of the latest sweep: holding rewinds A to its entry, and Left and Right
  // step B from its own.
  std::array<int, 2> saved = {0, 0};
  std::array<int, 5> previous{};
  std::array<int, 5> last_x{};
  // Only the traces and their wipes draw in the box's trace rows.
  DrawnRowSet drawn{36, 258};
  std::uint32_t pass = 0;  // counts the sweeps
  Image highlight;
};

// The order must match kBase and the data columns. With a = 1 and b = 0 the result is 1, 0, 0, 1,
// 1.
std::array<int, 5> levels(const Logic& l) { return {l.a, l.b, l.a & l.b, l.a | l.b, l.a ^ l.b}; }

// Next level of a signal with width w (period 2w + 1: w samples high, w + 1 low).
int advance(int& phase, int w, bool pulse) {
  ++phase;
  int level = phase <= w ? 1 : 0;
  // The pulse cuts the high part to three samples at most; the period stays the same.
  if (pulse && phase > 3) level = 0;
  // Tested with > because a width key can leave the phase far beyond the new cycle's end. With w =
  // 2 the levels run 1, 1, 0, 0, 0 and the fifth step stores 0.
  if (phase > 2 * w) phase = 0;
  return level;
}

// Inverts the selected signal's label, so a second call with the same selection restores it. Call
// it once before selection changes and once after.
void toggle_highlight(Screen& s, Logic& l) {
  // Gives 57 for signal A and 99 for signal B.
  const int y = 14 * (3 * l.selection + 4) + 1;
  l.highlight = s.capture_rect({32, y}, {111, y + 12});
  s.put_image({32, y}, l.highlight, PutAction::Complement);
}

void print_widths(Screen& s, const Logic& l) {
  s.set_colour(14);
  s.locate(22, 13);
  // The trailing blanks wipe the digit left over when a width drops from 100 to 90.
  s.print_text(number_text(static_cast<float>(l.width[0])) + "  ", Break::Yes);
  s.locate(23, 13);
  s.print_text(number_text(static_cast<float>(l.width[1])) + "  ", Break::Yes);
}

// What it shows: each sample of the latest sweep, by pixel column.
constexpr std::string_view kColumns[] = {"x (px)", "A", "B", "A AND B", "A OR B", "A XOR B"};

void sweep(Screen& s, Logic& l, MeasuredData& data) {
  ++l.pass;
  l.last_x.fill(116);
  // While holding, saved[0] is kept, so A starts every sweep at the same phase and its trace
  // stands still.
  if (!l.hold) l.saved[0] = l.phase[0];
  l.saved[1] = l.phase[1];
  l.phase[0] = l.saved[0];
  // The phase may just have been rewound, so the level left by the last sweep's final step no
  // longer fits it.
  l.a = l.phase[0] <= l.width[0] ? 1 : 0;
  // Starting with equal levels keeps a false edge from being drawn at the left border.
  l.previous = levels(l);
  // 513 samples, one per column, just inside the box sides at 115 and 629.
  for (int x = 116; x <= 628; ++x) {
    const auto now = levels(l);
    // Clears the older sweep from this column, so it has to come before the new lines are drawn
    // there.
    l.drawn.wipe(s, x);
    for (std::size_t t = 0; t < 5; ++t) {
      // An edge is drawn upright in the column before, then the trace goes on from x. If A falls
      // at x = 200, the line runs from y = 47 to 75 in column 199.
      if (now[t] != l.previous[t]) {
        const Point from{l.last_x[t], kBase[t] - 28 * l.previous[t]},
            to{l.last_x[t], kBase[t] - 28 * now[t]};
        s.draw_line(from, to, 10);
        l.drawn.line(from, to);
        l.last_x[t] = x;
      }
      const Point from{l.last_x[t], kBase[t] - 28 * now[t]}, to{x, kBase[t] - 28 * now[t]};
      s.draw_line(from, to, 10);
      l.drawn.line(from, to);
    }
    data.add_at(
        static_cast<std::size_t>(x), l.pass,
        {static_cast<double>(x), static_cast<double>(now[0]), static_cast<double>(now[1]),
         static_cast<double>(now[2]), static_cast<double>(now[3]), static_cast<double>(now[4])});
    // Computes the levels for the next column; after the last column, phases and B's level carry
    // over to the next sweep.
    l.a = advance(l.phase[0], l.width[0], false);
    l.b = advance(l.phase[1], l.width[1], l.pulse_b);
    l.previous = now;
    l.last_x.fill(x);
  }
}

void handle_key(Screen& s, Logic& l, Key key) {
  // Every extended key redraws the highlight; the codes are compared as they come.
  if (key.is_extended()) {
    // Takes the highlight off the old selection; the call at the end puts it on the new one.
    toggle_highlight(s, l);
    if (key == Key::Up) l.selection = l.selection == 0 ? 1 : l.selection - 1;
    if (key == Key::Down) l.selection = l.selection == 1 ? 0 : l.selection + 1;
    if (l.hold && (key == Key::Left || key == Key::Right)) {
      // Counts from the phase the last sweep started with, not the one it ended with. One step
      // further on brings B's edges one column earlier, which moves the trace left.
      l.phase[1] = l.saved[1] + (key == Key::Left ? 1 : -1);
      // The level is taken before the wrap below, as in advance(), so phase 2w + 1 still counts as
      // low.
      l.b = l.phase[1] <= l.width[1] ? 1 : 0;
      if (l.pulse_b && l.phase[1] > 3) l.b = 0;
      if (l.phase[1] > 2 * l.width[1]) l.phase[1] = 0;
    }
    toggle_highlight(s, l);
    return;
  }
  int& w = l.width[static_cast<std::size_t>(l.selection)];
  switch (key.upper().character()) {
    case '+': w += 1; break;
    case '-': w -= 1; break;
    case '*': w += 10; break;
    case '/': w -= 10; break;
    case 'P': l.pulse_b = !l.pulse_b; return;
    case 'H':
      l.hold = !l.hold;
      s.locate(22, 69);
      s.print_text(l.hold ? "HOLDING" : "       ", Break::Yes);
      return;
    default: return;
  }
  // At least one high sample remains, and a high part covers at most 512 of the 513 columns. From
  // 5, the / key gives -5, which becomes 1.
  w = std::clamp(w, 1, 512);
  print_widths(s, l);
}

}  // namespace

void show_logic_demo_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 12> kKeys = {
      keys::with(keys::kUp, "Signal A/B", "chooses signal A or B for the width keys"),
      keys::with(keys::kDown, "Signal A/B", "chooses signal A or B for the width keys"),
      keys::with(keys::kLeft, "Shift left", "shifts signal B left while holding"),
      keys::with(keys::kRight, "Shift right", "shifts signal B right while holding"),
      keys::with(keys::kPlus, "Wider", "widens the chosen signal's cycle by 1"),
      keys::with(keys::kMinus, "Narrower", "narrows the chosen signal's cycle by 1"),
      keys::with(keys::kTimes, "Wider 10", "widens the chosen signal's cycle by 10"),
      keys::with(keys::kDivide, "Narrower 10", "narrows the chosen signal's cycle by 10"),
      KeyButton{Key::of('H'), "Hold", "holds the picture on or off"},
      KeyButton{Key::of('P'), "Pulse B", "turns signal B's short pulse on or off"},
      keys::kMenu,
      keys::kEscape};
  static constexpr PageValue kValues[] = {
      {"signal A cycle width", 22, 13, 4},
      {"signal B cycle width", 23, 13, 4},
  };
  rt.show_page({"Digital sampling and logic demo", kKeys,
                "A simulation: two square waves, A and B, sampled and drawn with A AND B, A OR B "
                "and A XOR B below them.",
                kValues});
  rt.measured().start(kColumns);
  Screen& s = rt.screen;
  Logic l;
  print_cells(s, kTexts);
  s.set_colour(11);
  s.draw_box({115, 35}, {629, 259}, 15);
  print_cells(s, kLabels);
  print_widths(s, l);
  // Must follow the labels, whose pixels it inverts, and precede the first key, whose handling
  // starts by undoing it.
  toggle_highlight(s, l);

  for (;;) {
    sweep(s, l, rt.measured());
    rt.pace();
    Key key = rt.poll_key();
    while (!key && l.hold) key = rt.poll_key();
    if (!key) continue;
    if (is_leave_key(key)) return_to_menu(rt, m);
    handle_key(s, l, key);
  }
}

}  // namespace voltwise::interface
