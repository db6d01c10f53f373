// Topic 4: an animated analogue-digital-analogue chain. A sine scrolls through the input window,
// its latest value is converted to an 8-bit code (also sent to the port), and the output window
// shows the stair-step wave of a converter updated every n-th step.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "interface/module.h"

namespace voltwise::interface {

namespace {

constexpr TextCell kTexts[] = {
    {2, 26, 14, "ANALOGUE-DIGITAL-ANALOGUE DEMO", Break::Yes},
    {4, 8, 11, "INPUT VOLTAGE", Break::Yes},
    {4, 61, 11, "OUTPUT VOLTAGE", Break::Yes},
    {4, 35, 11, "A-D CONVERTER", Break::Yes},
    {14, 37, 11, "COMPUTER", Break::Yes},
    {21, 35, 11, "D-A CONVERTER", Break::Yes},
};

constexpr TextCell kReadoutTexts[] = {
    {19, 34, 14, "= 0", Break::Yes},    {20, 34, 14, "= 0    V", Break::Yes},
    {23, 3, 14, "<M> MENU  "},          {0, 0, 14, "<B> BINARY STEP ON/OFF  "},
    {0, 0, 14, "<+ -> WAVEFORM RATE "}, {0, 0, 10, "1  "},
    {0, 0, 14, "  <* /> SAMPLE "},      {0, 0, 10, "1", Break::Yes},
};

constexpr float kY = 181;
constexpr float kAmplitude = 70;

struct Demo {
  int rate = 2;      // degrees of phase a sample, 2 to 256
  int interval = 1;  // the output follows every n-th step, 1 to 256
  bool binary_step = false;
  float in_phase = 0;
  float out_phase = 0;
  float last_in = 0;   // height of the last input sample
  float in_line = 0;   // height of the input level line
  float out_line = 0;  // height of the output level line
  float held = 0;      // the output's held height
  int hold_count = 0;
  int code = 0;
  float volts = 0;
  int register_value = 0;
  std::string volt_text, code_text;
  // Only the waves and their wipes draw in the windows' trace rows.
  DrawnRows drawn{97, 295};
};

float next_sample(float& phase, int rate) {
  const float value = static_cast<float>(std::sin(phase * 0.01745329251993889));
  phase += static_cast<float>(rate);
  if (phase > 360) phase -= 360;
  return value;
}

int y_of(float height) { return to_integer(kY - height); }

void draw_arrow(Screen& s, Point start, std::string_view path, Point seed, Point a, Point b) {
  s.plot_point(start, 14);
  s.set_colour(14);
  s.draw_path(path);
  s.flood_fill(seed, 14, 14);
  s.draw_line(a, b, 14);
}

// The level line from a window's edge into its box: (x1, height) to (x2, height), then to `end`.
void level_line(Screen& s, int x1, int x2, float height, Point end, Colour colour) {
  s.draw_line({x1, y_of(height)}, {x2, y_of(height)}, colour);
  s.draw_line_to(end, colour);
}

void handle_key(Runtime& rt, Demo& d, Key key) {
  Screen& s = rt.screen;
  if (key.is_letter('B')) d.binary_step = !d.binary_step;
  if (key.is_char('+')) d.rate = std::min(d.rate + 2, 256);
  if (key.is_char('-')) d.rate = std::max(d.rate - 2, 2);
  if (key.is_char('*')) d.interval = std::min(d.interval + 1, 256);
  if (key.is_char('/')) d.interval = std::max(d.interval - 1, 1);
  s.set_colour(10);
  s.locate(23, 56);
  // The rate is kept in steps of two and shown in whole steps.
  // NOLINTNEXTLINE(bugprone-integer-division)
  s.print_text(number_text(static_cast<float>(d.rate / 2)) + "  ", Break::Yes);
  s.locate(23, 74);
  s.print_text(number_text(static_cast<float>(d.interval)) + "  ", Break::Yes);
}

// Waits until the seconds timer has moved past its value now + 0.01 (one timer step), across
// midnight too; the run-time rests meanwhile. A key waiting ends the wait.
void wait_timer_step(Runtime& rt) {
  const float start_s = rt.timer_seconds();
  while (timer_elapsed_s(start_s, rt.timer_seconds()) <= 0.01f && !rt.key_waiting()) {
  }
}

template <typename Positions>
void move_image(Runtime& rt, Point a, Point b, Positions&& positions) {
  Screen& s = rt.screen;
  s.set_colour(14);
  const Image image = s.capture_rect(a, b);
  positions([&](Point p) {
    if (rt.key_waiting()) return;  // a key cuts the move short, so that it is answered at once
    s.put_image(p, image, PutAction::Xor);
    wait_timer_step(rt);
    s.put_image(p, image, PutAction::Xor);
  });
}

void first_leg(Runtime& rt) {
  move_image(rt, {264, 84}, {272, 98}, [](auto&& at) {
    for (int i = 0; i <= 6; ++i) at(Point{264, 84 + 4 * i});
    for (int i = 0; i <= 27; ++i) at(Point{264 + 4 * i, 112});
    for (int i = 0; i <= 9; ++i) at(Point{376, 112 + 4 * i});
  });
}

void second_leg(Runtime& rt) {
  move_image(rt, {264, 154}, {384, 168}, [](auto&& at) {
    for (int i = 0; i <= 20; ++i) at(Point{264, 154 + 4 * i});
  });
}

void binary_step(Runtime& rt, Module& m, Demo& d, std::string& bits) {
  Screen& s = rt.screen;
  std::size_t split = 16;
  for (int bit = 7; bit >= 0; --bit) {
    const std::string& reg = m.bit_text[static_cast<std::size_t>(d.register_value)];
    s.locate(12, 34);
    s.set_colour(14);
    s.print_text(reg.substr(0, split));
    s.set_colour(10);
    s.print_text(split < reg.size() ? reg.substr(split) : "", Break::Yes);
    first_leg(rt);
    const int b = (d.code & (1 << bit)) != 0 ? 1 : 0;
    d.register_value = d.register_value * 2 + b;
    bits = bits.substr(2) + " 0";
    s.locate(7, 34);
    s.set_colour(10);
    split -= 2;
    s.print_text(bits.substr(0, split));
    s.set_colour(14);
    s.print_text(bits.substr(split), Break::Yes);
    if (const Key key = rt.poll_key()) {
      if (is_leave_key(key)) return_to_menu(rt, m);
      handle_key(rt, d, key);
      break;
    }
  }
  s.set_colour(10);
  s.locate(12, 34);
  s.print_text(m.bit_text[static_cast<std::size_t>(d.register_value)], Break::Yes);
  second_leg(rt);
}

}  // namespace

void show_converter_demo_page(Runtime& rt, Module& m) {
  static constexpr std::array<KeyButton, 7> kKeys = {
      KeyButton{Key::of('B'), "Binary steps", "turns the binary step animation on or off"},
      keys::with(keys::kPlus, "Rate up", "raises the waveform's rate"),
      keys::with(keys::kMinus, "Rate down", "lowers the waveform's rate"),
      keys::with(keys::kTimes, "More samples", "takes more samples a cycle"),
      keys::with(keys::kDivide, "Fewer samples", "takes fewer samples a cycle"),
      keys::kMenu,
      keys::kEscape};
  rt.show_page({"Analogue-digital-analogue demo", kKeys,
                "A simulation: a wave is sampled by an analogue-to-digital converter, the codes "
                "pass as binary numbers, and a digital-to-analogue converter makes the wave again "
                "in steps."});
  Screen& s = rt.screen;
  Demo d;
  print_cells(s, kTexts);
  print_at(s, 18, 34, 14, m.bit_text[0], Break::Yes);
  print_cells(s, kReadoutTexts);

  s.draw_box({14, 34}, {194, 302}, 15);
  s.draw_box({445, 34}, {626, 302}, 15);
  s.draw_box({252, 35}, {392, 105}, 15);
  draw_arrow(s, {227, 62}, "f8 g8 u16", {228, 64}, {204, 70}, {252, 70});
  draw_arrow(s, {323, 125}, "e8 l16 f8", {324, 123}, {323, 105}, {323, 132});
  s.draw_box({252, 133}, {392, 203}, 15);
  draw_arrow(s, {323, 223}, "e8 l16 f8", {324, 221}, {323, 203}, {323, 230});
  s.draw_box({252, 231}, {392, 301}, 15);
  draw_arrow(s, {407, 258}, "f8 g8 u16", {408, 260}, {436, 266}, {393, 266});
  s.set_colour(10);  // the colour the last text of the layout left in force

  const float first = kAmplitude * next_sample(d.in_phase, d.rate);
  d.last_in = d.in_line = d.out_line = d.held = first;

  for (;;) {
    // The input window.
    int xp = 15;
    float s_value = 0;
    for (int x = 1; x <= 179; ++x) {
      s_value = next_sample(d.in_phase, d.rate);
      const float h = kAmplitude * s_value;
      d.drawn.wipe(s, x + 14);
      const Point from{xp, y_of(d.last_in)}, to{x + 14, y_of(h)};
      s.draw_line(from, to, 10);
      d.drawn.line(from, to);
      d.last_in = h;
      xp = x + 14;
    }
    level_line(s, 195, 204, d.in_line, {204, 70}, 0);
    level_line(s, 195, 204, d.last_in, {204, 70}, 14);
    d.in_line = d.last_in;

    // The converter.
    d.code = to_integer((s_value * 255 + 255) / 2);
    d.volts = static_cast<float>(to_integer((s_value * 50 + 50) / 2)) / 10;

    // The output window.
    d.out_phase = d.in_phase;
    const float g = kAmplitude * next_sample(d.out_phase, d.rate);
    level_line(s, 444, 436, d.out_line, {436, 266}, 0);
    level_line(s, 444, 436, g, {436, 266}, 14);
    d.out_line = d.held = g;
    d.out_phase = d.in_phase;
    xp = 446;
    for (int x = 0; x <= 179; ++x) {
      ++d.hold_count;
      const float value = next_sample(d.out_phase, d.rate);
      const float previous = d.held;
      if (d.hold_count >= d.interval) {
        d.held = kAmplitude * value;
        d.hold_count = 0;
      }
      d.drawn.wipe(s, x + 446);
      const Point from{xp, y_of(previous)}, corner{x + 446, y_of(previous)},
          to{x + 446, y_of(d.held)};
      s.draw_line(from, corner, 10);
      s.draw_line_to(to, 10);
      d.drawn.line(from, corner);
      d.drawn.line(corner, to);
      xp = x + 446;
    }

    // The readouts; the voltage line takes the colour in force.
    d.volt_text = (number_text(d.volts) + "   ").substr(0, 5);
    s.locate(5, 34);
    s.print_text("V =   " + d.volt_text, Break::Yes);
    std::string bits = m.bit_text[static_cast<std::size_t>(d.code)];
    s.set_colour(10);
    s.locate(7, 34);
    s.print_text(bits, Break::Yes);
    d.code_text = (number_text(static_cast<float>(d.code)) + "   ").substr(0, 5);
    rt.port_write(m.base_address, d.code);
    s.set_colour(14);
    s.locate(6, 34);
    s.print_text("ADC = " + d.code_text + " =", Break::Yes);

    d.register_value = 0;
    if (d.binary_step) binary_step(rt, m, d, bits);

    const std::string& code_bits = m.bit_text[static_cast<std::size_t>(d.code)];
    s.set_colour(10);
    s.locate(12, 34);
    s.print_text(code_bits, Break::Yes);
    s.locate(18, 34);
    s.print_text(code_bits, Break::Yes);
    s.set_colour(14);
    s.locate(19, 34);
    s.print_text("= " + d.code_text, Break::Yes);
    s.locate(20, 34);
    s.print_text("= " + d.volt_text + "V", Break::Yes);

    rt.pace();
    if (const Key key = rt.poll_key()) {
      if (is_leave_key(key)) return_to_menu(rt, m);
      handle_key(rt, d, key);
    }
  }
}

}  // namespace voltwise::interface
