// Topic 2: a ten-band logic recorder of one input line, sampled as fast as the program goes.
#include <array>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "interface/module.h"

namespace voltwise::interface {

namespace {

constexpr TextCell kControls[] = {
    {24, 3, 11, "PORT ADDRESS "}, {0, 0, 14, "<P>   "},
    {0, 0, 11, "ACTIVE LINE "},   {0, 0, 14, "<B>   "},
    {0, 0, 11, "DISPLAY STEP "},  {0, 0, 14, "<+->   "},
    {0, 0, 11, "HOLD "},          {0, 0, 14, "<H>   "},
    {0, 0, 11, "MENU "},          {0, 0, 14, "<M>"},
};

constexpr int kLastStep = 14;

// What it measured: each sample of the trace on the screen, kept by band and pixel column.
constexpr std::string_view kColumns[] = {"band", "x (px)", "time (s)", "level", "volts (V)"};
constexpr int kFirstX = 8, kLastX = 630;
constexpr std::size_t kSlotsPerBand = kLastX - kFirstX + 1;
constexpr float kHighVolts = 5;
std::size_t band_of(int y) { return static_cast<std::size_t>((y - 42) / 28); }
// Each sample keeps its time and level; its band and column follow from its slot.
void expand_sample(std::size_t slot, const double* kept, double* row) {
  // NOLINTNEXTLINE(bugprone-integer-division): the band is a whole number
  row[0] = static_cast<double>(slot / kSlotsPerBand + 1);
  row[1] = static_cast<double>(slot % kSlotsPerBand + kFirstX);
  row[2] = kept[0];
  row[3] = kept[1];
  row[4] = kept[1] * kHighVolts;
}

struct Recorder {
  int mask = 8;
  int step_index = 5;
  float step_px = 1;
  int y = 42;   // centre of the band being drawn
  int row = 3;  // its first text row
  int dy = 8;
  int previous = 0;
  std::uint32_t pass = 0;  // counts the bands drawn
};

void print_line_digits(Screen& s, const Module& m) {
  for (int n = 4; n >= 0; --n) {
    s.set_colour(n == m.active_line ? 14 : 11);
    s.print_text(number_text(static_cast<float>(n)));
  }
}

void draw_grid(Screen& s, int y) {
  s.draw_line({8, y - 11}, {630, y - 11}, 2);
  s.draw_line({8, y + 11}, {630, y + 11}, 2);
}

int sample(Runtime& rt, const Module& m, const Recorder& r) {
  return (rt.port_read(m.status_address) + 128) & r.mask;
}

// Returns true when the band is to end now.
bool handle_key(Runtime& rt, Module& m, Recorder& r, Key key) {
  Screen& s = rt.screen;
  if (is_leave_key(key)) return_to_menu(rt, m);
  if (key.is_letter('B')) {
    m.active_line = m.active_line >= 4 ? 0 : m.active_line + 1;
    r.mask = 1 << (m.active_line + 3);
    s.locate(2, 44);
    print_line_digits(s, m);
    return true;
  }
  if (key.is_letter('P')) {
    next_port(rt, m, 2, 24);
    return false;
  }
  if (key.is_char('+') || key.is_char('-')) {
    r.step_index += key.is_char('+') ? 1 : -1;
    if (r.step_index < 0) r.step_index = 0;
    if (r.step_index > kLastStep) r.step_index = kLastStep;
    r.step_px = m.scale_steps[static_cast<std::size_t>(r.step_index)];
    s.locate(2, 72);
    s.set_colour(14);
    s.print_number(static_cast<float>(r.step_index), Break::Yes);
    s.set_colour(15);
    return true;
  }
  if (key.is_letter('H')) rt.wait_key();  // frozen until a key, which is then dropped
  return false;
}

}  // namespace

void show_pulse_recorder_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 7> kKeys = {
      kLineKey,
      keys::with(keys::kPlus, "Slower", "spreads the trace out: a larger display step"),
      keys::with(keys::kMinus, "Faster", "squeezes the trace in: a smaller display step"),
      kHoldKey,
      kPortKey,
      keys::kMenu,
      keys::kEscape};
  static constexpr PageValue kValues[] = {
      {"active line", 2, 44, 1, "", ValueForm::Text},
      {"display step", 2, 72, 3},
  };
  rt.show_page({"Pulse input waveform display", kKeys,
                "The level of one input line of the port drawn as a trace, high or low, in ten "
                "bands one after another, as fast as the line can be read.",
                kValues});
  rt.measured().start_trace(kColumns, 10 * kSlotsPerBand, expand_sample, kSlotsPerBand);
  Screen& s = rt.screen;
  Recorder r;
  s.set_colour(11);
  s.locate(2, 5);
  r.mask = 1 << (m.active_line + 3);
  r.step_px = m.scale_steps[static_cast<std::size_t>(r.step_index)];
  s.print_text("PULSE WAVEFORM VIA ");
  s.set_colour(14);
  s.print_text(port_text(m));
  s.set_colour(11);
  s.print_text("    ACTIVE LINE");
  print_line_digits(s, m);
  s.set_colour(11);
  s.print_text("      DISPLAY STEP");
  s.set_colour(14);
  s.print_number(static_cast<float>(r.step_index), Break::Yes);
  print_cells(s, kControls);
  s.locate(1, 1);
  for (int k = 0; k < 10; ++k) draw_grid(s, 42 + 28 * k);

  for (;;) {
    r.previous = sample(rt, m, r);
    r.dy = r.previous != 0 ? -8 : 8;
    s.plot_point({8, r.y + r.dy}, 14);
    for (int band = 1; band <= 10; ++band) {
      const float d = r.step_px;
      ++r.pass;
      const std::size_t band_slots = band_of(r.y) * kSlotsPerBand;
      MeasuredData& measured = rt.measured();
      // The screen's generation when the trace's end was last seen in its colour: until
      // anything else draws, a step onto it need not look at the pixel.
      std::uint64_t end_seen = ~std::uint64_t{0};
      // The recorder's state as the band's samples use it, kept here through the band (a key
      // may change the port and the line, nothing else of it).
      const int y = r.y;
      const std::uint32_t pass = r.pass;
      int previous = r.previous, dy = r.dy, status = m.status_address, mask = r.mask;
      for (float x = 8; x <= 630; x += d) {
        if (const Key key = rt.poll_key()) {
          const bool ends = handle_key(rt, m, r, key);
          status = m.status_address;
          mask = r.mask;
          if (ends) break;
        }
        const int q = (rt.port_read(status) + 128) & mask;
        const int x_px = to_integer(x);
        // Levels are compared, not masked bytes: right after B the previous sample was taken
        // with the old line's mask, and two high levels on different lines are the same level.
        if ((q != 0) != (previous != 0)) {
          dy = -dy;
          s.draw_line_to({x_px, y + dy}, 14);
        }
        previous = q;
        // A step onto the pixel the trace already ends on, in its colour, changes nothing: at
        // the finer display steps most samples fall on the pixel of the one before.
        const Point to{x_px, y + dy};
        if (to != s.last_point()) {
          s.draw_line_to(to, 14);
          end_seen = s.generation();
        } else if (s.generation() != end_seen) {
          if (s.pixel(to.x, to.y) != 14) s.draw_line_to(to, 14);
          end_seen = s.generation();
        }
        measured.add_sample(band_slots + static_cast<std::size_t>(x_px - kFirstX), pass,
                            rt.page_time_s(), q != 0 ? 1 : 0);
      }
      r.previous = previous;
      r.dy = dy;
      r.y += 28;
      r.row += 2;
      if (r.row > 22) {
        r.row = 3;
        r.y = 42;
      }
      const std::string blanks(78, ' ');
      s.locate(r.row, 2);
      s.print_text(blanks, Break::Yes);
      s.locate(r.row + 1, 2);
      s.print_text(blanks, Break::Yes);
      rt.measured().clear_slots(band_of(r.y) * kSlotsPerBand, kSlotsPerBand);
      draw_grid(s, r.y);
      s.plot_point({8, r.y + r.dy}, 14);
    }
  }
}

}  // namespace voltwise::interface
