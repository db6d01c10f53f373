// Topic 1: counts the level changes on one input line during a gate of 19 timer ticks (about
// 1.044 s) and shows the frequency beside the time of day.
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "interface/module.h"

namespace voltwise::interface {

namespace {

constexpr TextCell kTexts[] = {
    {16, 29, 11, "TIME       FREQUENCY (Hz)", Break::Yes},
};

constexpr TextCell kControls[] = {
    {23, 15, 11, "SET PORT ADDRESS "},
    {0, 0, 14, "<P>   "},
    {0, 0, 11, "SET ACTIVE BIT "},
    {0, 0, 14, "<B>   "},
    {0, 0, 11, "MENU "},
    {0, 0, 14, "<M>", Break::Yes},
};

// Three double boxes, outlines only.
constexpr std::pair<Point, Point> kBoxes[] = {
    {{200, 42}, {446, 112}},  {{204, 46}, {442, 108}},  {{200, 126}, {446, 182}},
    {{204, 130}, {442, 178}}, {{200, 196}, {446, 252}}, {{204, 200}, {442, 248}},
};

// The seconds timer's rate, and the first whole number of its ticks that makes a second.
constexpr float kTimerTicksPerSecond = 18.2f;
constexpr int kGateTicks = 19;

// Shown while a gate was lost to a gap in a live signal, until a gate reads again.
constexpr TextCell kInterrupted = {20, 17, 12, "SIGNAL INTERRUPTED: THE GATE STARTS AGAIN"};
constexpr const char* kInterruptedStatus =
    "The page fell behind its live signal, so that gate was not shown: the counter started it "
    "again.";

int line_mask(const Module& m) { return 1 << (m.active_line + 3); }

void draw_line_panel(Screen& s, const Module& m) {
  const std::string& marker = m.line_markers[static_cast<std::size_t>(m.active_line)];
  print_at(s, 5, 28, 11, "REG BIT NO  7 6 5 4 3 2 1 0", Break::Yes);
  const int mask = line_mask(m);
  print_at(s, 6, 28, 11, "ACTIVE BIT  ");
  s.set_colour(14);
  s.print_text(marker, Break::Yes);
  print_at(s, 7, 28, 14, "AND ");
  s.set_colour(11);
  s.print_text("VALUE  ");
  s.set_colour(14);
  s.print_number(static_cast<float>(mask));
  s.print_text(" ", Break::Yes);
  print_at(s, 11, 28, 11, "INPUT NO    4 3 2 1 0", Break::Yes);
  print_at(s, 12, 28, 11, "SELECTED    ");
  s.set_colour(14);
  s.print_text(marker, Break::Yes);
}

}  // namespace

std::optional<Gate> count_edges_in_gate(Runtime& rt, int status_address, int mask) {
  // Open on a fresh tick, so that the gate's length is a whole number of ticks; the line is
  // watched meanwhile so that its level at the opening is known. A key waiting ends the gate at
  // once, without a reading, so that the page answers it now.
  int p = 0;
  const float before_s = rt.timer_seconds();
  float start_s = before_s;
  while (start_s == before_s) {
    if (rt.key_waiting()) return std::nullopt;
    p = rt.port_read(status_address) & mask;
    start_s = rt.timer_seconds();
  }
  // From here the line is watched without a break: a gap from now on spoils the gate.
  const std::uint64_t gaps = rt.sampling_gaps();
  Gate gate;
  float shown_s = start_s;
  for (;;) {
    // The gate's length in ticks, worked out again only when the timer moves on.
    if (const float now_s = rt.timer_seconds(); now_s != shown_s) {
      shown_s = now_s;
      gate.ticks =
          static_cast<int>(std::lround(timer_elapsed_s(start_s, now_s) * kTimerTicksPerSecond));
    }
    if (gate.ticks >= kGateTicks) break;
    if (rt.key_waiting()) return std::nullopt;
    const int q = rt.port_read(status_address) & mask;
    if (q != p) gate.edges += 1;
    p = q;
  }
  gate.interrupted = rt.sampling_gaps() != gaps;
  return gate;
}

float gate_frequency_hz(const Gate& gate) {
  if (gate.ticks <= 0) return 0;
  const float gate_s = static_cast<float>(gate.ticks) / kTimerTicksPerSecond;
  // Both edges of each cycle were counted, hence the halving.
  const float hz = gate.edges / 2 / gate_s;
  return std::nearbyint(hz * 2) / 2;
}

void show_frequency_counter_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 4> kKeys = {kLineKey, kPortKey, keys::kMenu,
                                                     keys::kEscape};
  static constexpr PageValue kValues[] = {
      {"time", 17, 29, 8, "", ValueForm::Text},
      {"frequency", 17, 39, 10, "hertz"},
  };
  rt.show_page({"Computer as frequency counter", kKeys,
                "Counts the level changes on one input line of the port for about one second and "
                "shows the frequency beside the time of day, one reading a second.",
                kValues});
  static constexpr std::string_view kColumns[] = {"time (s)", "frequency (Hz)"};
  rt.measured().start(kColumns);
  Screen& s = rt.screen;
  print_at(s, 2, 17, 11, "MONITOR FREQUENCY INPUT ON PARALLEL PORT AT ");
  s.set_colour(14);
  s.print_text(port_text(m), Break::Yes);
  draw_line_panel(s, m);
  for (const auto& [a, b] : kBoxes) s.draw_box(a, b, 15);
  print_cells(s, kTexts);
  s.set_colour(14);
  s.locate(17, 29);
  s.print_text(rt.clock_text());
  s.locate(17, 40);
  s.print_text("0", Break::Yes);
  print_cells(s, kControls);

  bool interrupted_shown = false;
  for (;;) {
    const Key key = rt.poll_key();
    if (!key) {
      const std::optional<Gate> gate = count_edges_in_gate(rt, m.status_address, line_mask(m));
      if (!gate) continue;  // a key came: no reading, the next gate starts afresh
      if (gate->interrupted) {
        print_cells(s, std::span(&kInterrupted, 1));
        rt.say(kInterruptedStatus);
        interrupted_shown = true;
        continue;
      }
      if (interrupted_shown) {
        print_at(s, kInterrupted.row, kInterrupted.column, 12,
                 std::string(kInterrupted.text.size(), ' '));
        interrupted_shown = false;
      }
      s.set_colour(14);
      s.locate(17, 29);
      s.print_text(rt.clock_text());
      s.locate(17, 39);
      const float hz = gate_frequency_hz(*gate);
      s.print_text(number_text(hz));
      rt.measured().add({rt.page_time_s(), hz});
      s.print_text("      ", Break::Yes);
      continue;
    }
    if (is_leave_key(key)) return_to_menu(rt, m);
    if (key.is_letter('B')) {
      m.active_line = m.active_line >= 4 ? 0 : m.active_line + 1;
      draw_line_panel(s, m);
    } else if (key.is_letter('P')) {
      next_port(rt, m, 2, 61);
    }
  }
}

}  // namespace voltwise::interface
