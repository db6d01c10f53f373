// Topic 3: a single-trace oscilloscope for a serial 8-bit converter on the port, in direct mode
// (each conversion drawn as it is read) and capture mode (641 conversions, then drawn).
#include <algorithm>
#include <array>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "interface/module.h"

namespace voltwise::interface {

namespace {

// One conversion, at the data register (offset 0) and the status register (1): the converter
// deselected, then eight clock pulses, the first of which selects it (it samples); each bit,
// most significant first, is read on input 1 while the clock is high.
constexpr std::size_t kBitReads = 8;
constexpr auto kConversion = [] {
  std::array<PortStep, 1 + 3 * kBitReads> steps{};
  steps[0] = PortStep::write(0, 2);
  for (std::size_t i = 0; i < kBitReads; ++i) {
    steps[1 + 3 * i] = PortStep::write(0, 1);
    steps[2 + 3 * i] = PortStep::read(1);
    steps[3 + 3 * i] = PortStep::write(0, 0);
  }
  return steps;
}();

}  // namespace

int read_converter(Runtime& rt, const Module& m) {
  std::array<std::uint8_t, kConversion.size()> bytes{};
  rt.port_steps(m.base_address, kConversion, bytes);
  int value = 0;
  for (std::size_t i = 0; i < kBitReads; ++i)
    value = value * 2 + ((bytes[2 + 3 * i] & 16) != 0 ? 1 : 0);
  return value;
}

namespace {

constexpr TextCell kControls[] = {
    {24, 5, 11, "PORT ADDRESS "}, {0, 0, 14, "<P>   "},
    {0, 0, 11, "DISPLAY RATE "},  {0, 0, 14, "<+->   "},
    {0, 0, 11, "CAPTURE "},       {0, 0, 14, "<C>   "},
    {0, 0, 11, "HOLD "},          {0, 0, 14, "<H>   "},
    {0, 0, 11, "MENU "},          {0, 0, 14, "<M>"},
};

constexpr int kY = 42;
// What it measured: each conversion of the trace on the screen, kept by pixel column; 0 to 255
// is 0 to 5 V.
constexpr std::string_view kColumns[] = {"x (px)", "time (s)", "code", "volts (V)"};
constexpr float kVoltsPerCode = 5.0f / 255;
constexpr std::size_t kSlots = 640;  // one a pixel column
// Each conversion keeps its time and code; its column is its slot.
void expand_conversion(std::size_t slot, const double* kept, double* row) {
  row[0] = static_cast<double>(slot);
  row[1] = kept[0];
  row[2] = kept[1];
  row[3] = kept[1] * kVoltsPerCode;
}
constexpr std::array<int, 2> kLastRate = {10, 4};

enum class Mode { Direct = 0, Capture = 1 };

constexpr int kTop = 28, kBottom = 322;  // the rows the sweep wipes

struct Scope {
  Mode mode = Mode::Direct;
  std::array<int, 2> rate = {10, 0};
  float step_px = 1;
  int xp = 6;
  int yp = 0;
  std::uint32_t pass = 0;  // counts the sweeps
  std::array<int, 641> buffer{};
  std::array<double, 641> buffer_s{};  // when each conversion of the buffer was read
  // Only the trace and the wipes draw in the trace area.
  DrawnRows drawn{kTop, kBottom};
};

int mode_index(const Scope& sc) { return static_cast<int>(sc.mode); }

// Returns true when the sweep is to end now.
bool handle_key(Runtime& rt, Module& m, Scope& sc, Key key) {
  Screen& s = rt.screen;
  if (key.is_letter('P')) {
    next_port(rt, m, 2, 41);
    return false;
  }
  if (key.is_char('+') || key.is_char('-')) {
    const int i = mode_index(sc);
    int& rate = sc.rate[static_cast<std::size_t>(i)];
    rate += key.is_char('+') ? 1 : -1;
    if (rate > kLastRate[static_cast<std::size_t>(i)])
      rate = kLastRate[static_cast<std::size_t>(i)];
    if (rate < 0) rate = 0;
    sc.step_px = m.scale_steps[static_cast<std::size_t>(11 * i + rate)];
    s.set_colour(14);
    s.locate(2, 61);
    s.print_number(static_cast<float>(rate), Break::Yes);
    s.set_colour(15);
    return true;
  }
  if (key.is_letter('H')) {
    rt.wait_key();  // frozen until a key, which is then dropped
    return false;
  }
  return key.is_letter('C') || is_leave_key(key);
}

// One direct sweep; gives the key that ended it, or none when it ran to the end.
Key direct_sweep(Runtime& rt, Module& m, Scope& sc) {
  Screen& s = rt.screen;
  s.set_colour(14);
  s.locate(2, 68);
  s.print_text("DIRECT ", Break::Yes);
  s.set_colour(15);
  sc.mode = Mode::Direct;
  sc.step_px = m.scale_steps[static_cast<std::size_t>(sc.rate[0])];
  s.set_colour(14);
  s.locate(2, 61);
  s.print_number(static_cast<float>(sc.rate[0]), Break::Yes);
  s.set_colour(15);
  ++sc.pass;
  for (float x = 6; x <= 632; x += sc.step_px) {
    if (const Key key = rt.poll_key()) {
      if (handle_key(rt, m, sc, key)) return key;
    }
    const int code = read_converter(rt, m);
    const int y = kY + 256 - code;
    const int x_px = static_cast<int>(x);
    s.draw_line({sc.xp, sc.yp}, {x_px, y}, 14);
    sc.drawn.line({sc.xp, sc.yp}, {x_px, y});
    rt.measured().add_sample(static_cast<std::size_t>(x_px), sc.pass, rt.page_time_s(),
                             static_cast<std::uint8_t>(code));
    sc.yp = y;
    // At the slower display rates many samples in a row wipe the same column; once wiped it
    // stays black until the trace reaches it, and wiping it again changes no pixel.
    const int wipe_x = to_integer(x + 1);
    if (sc.drawn.wipe(s, wipe_x)) rt.measured().clear_slots(static_cast<std::size_t>(wipe_x));
    sc.xp = x_px;
  }
  return {};
}

// One capture and its drawing; gives the key that ended it, or none.
Key capture_sweep(Runtime& rt, Module& m, Scope& sc) {
  Screen& s = rt.screen;
  s.set_colour(10);
  s.locate(2, 68);
  s.print_text("CAPTURE", Break::Yes);
  sc.mode = Mode::Capture;
  sc.step_px = m.scale_steps[static_cast<std::size_t>(11 + sc.rate[1])];
  s.locate(2, 61);
  s.print_number(static_cast<float>(sc.rate[1]), Break::Yes);
  s.set_colour(15);
  for (std::size_t i = 0; i < sc.buffer.size(); ++i) {
    sc.buffer[i] = read_converter(rt, m);
    sc.buffer_s[i] = rt.page_time_s();
  }
  sc.xp = 6;
  ++sc.pass;
  s.fill_box({6, 28}, {8, 322}, 0);
  sc.drawn.wiped(6, 8);
  rt.measured().clear_slots(6, 3);
  std::size_t k = 6;
  Key ended;
  for (float x = 6; x <= 632 && k < sc.buffer.size(); x += sc.step_px) {
    const int y = kY + 256 - sc.buffer[k];
    const int wipe_to = to_integer(x + 1);
    s.fill_box({sc.xp + 1, 28}, {wipe_to, 322}, 0);
    if (wipe_to >= sc.xp + 1) {
      sc.drawn.wiped(sc.xp + 1, wipe_to);
      rt.measured().clear_slots(static_cast<std::size_t>(sc.xp + 1),
                                static_cast<std::size_t>(wipe_to - sc.xp));
    }
    s.draw_line({sc.xp, sc.yp}, {static_cast<int>(x), y}, 10);
    sc.drawn.line({sc.xp, sc.yp}, {static_cast<int>(x), y});
    rt.measured().add_sample(static_cast<std::size_t>(x), sc.pass, sc.buffer_s[k],
                             static_cast<std::uint8_t>(sc.buffer[k]));
    sc.yp = y;
    sc.xp = static_cast<int>(x);
    ++k;
    if (const Key key = rt.poll_key()) {
      if (handle_key(rt, m, sc, key)) {
        ended = key;
        break;
      }
    }
  }
  s.fill_box({632, 28}, {633, 322}, 0);
  sc.drawn.wiped(632, 633);
  rt.measured().clear_slots(632, 2);
  return ended;
}

}  // namespace

void show_analogue_scope_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 7> kKeys = {
      keys::with(keys::kPlus, "Slower", "raises the display rate number: a slower sweep"),
      keys::with(keys::kMinus, "Faster", "lowers the display rate number: a faster sweep"),
      KeyButton{Key::of('C'), "Capture",
                "switches between drawing each reading (direct) and "
                "capturing a sweep first"},
      kHoldKey,
      kPortKey,
      keys::kMenu,
      keys::kEscape};
  static constexpr PageValue kValues[] = {
      {"display rate", 2, 61, 3},
      {"mode", 2, 68, 7, "", ValueForm::Text},
  };
  rt.show_page({"Analogue input waveform display", kKeys,
                "An oscilloscope for the serial 8-bit converter on the port: each reading of the "
                "converter, 0 to 255, drawn as the height of the trace from left to right.",
                kValues});
  rt.measured().start_trace(kColumns, kSlots, expand_conversion);
  Screen& s = rt.screen;
  Scope sc;
  print_at(s, 2, 3, 11, "INPUT VIA ");
  s.set_colour(14);
  s.print_text("IN1", Break::Yes);
  print_at(s, 2, 19, 11, "ANALOGUE WAVEFORM VIA ");
  s.set_colour(14);
  s.print_text(port_text(m));
  s.set_colour(11);
  s.print_text("   DISPLAY RATE");
  print_cells(s, kControls);
  s.locate(1, 1);
  sc.xp = 6;
  sc.yp = kY + 256 - read_converter(rt, m);

  for (;;) {
    if (sc.mode == Mode::Direct) {
      const Key key = direct_sweep(rt, m, sc);
      if (is_leave_key(key)) return_to_menu(rt, m);
      s.draw_line({6, 28}, {6, 322}, 0);
      sc.drawn.wiped(6, 6);
      rt.measured().clear_slots(6);
      sc.xp = 6;
      if (key.is_letter('C')) sc.mode = Mode::Capture;
    } else {
      const Key key = capture_sweep(rt, m, sc);
      if (is_leave_key(key)) return_to_menu(rt, m);
      if (key.is_letter('C')) {
        // The direct sweep starts at the left edge, as after a direct sweep; from where the
        // capture stopped it would draw a stray line across the trace.
        sc.xp = 6;
        sc.mode = Mode::Direct;
      }
    }
  }
}

}  // namespace voltwise::interface
