// Topic 0: the status register live, raw and corrected, and the eight output lines set bit by
// bit with the numeral keys or as a counter with + and -.
#include <array>

#include "common/numbers.h"
#include "common/page_drawing.h"
#include "common/runtime.h"
#include "interface/module.h"

namespace voltwise::interface {

namespace {

// Polls the status register and shows it raw and corrected, while keys change an output byte that
// is written to the data register at once. The output exists both as separate bits and as a value:
// numeral keys change a bit and rebuild the value, plus and minus change the value and rebuild the
// bits. Both routes end in a port write, and the loop then logs the new state on its next pass.
constexpr TextCell kTexts[] = {
    {5, 14, 10, "DIRECT INPUT BYTE", Break::Yes},
    {7, 12, 11, "BIT NO  7 6 5 4 3 2 1 0", Break::Yes},
    {8, 9, 14, "ORIG BYTE", Break::Yes},
    {9, 13, 11, "VALUE", Break::Yes},
    {5, 49, 10, "CORRECTED INPUT BYTE", Break::Yes},
    {7, 48, 11, "BIT NO  7 6 5 4 3 2 1 0", Break::Yes},
    {8, 46, 14, "NEW BYTE", Break::Yes},
    {9, 49, 11, "VALUE", Break::Yes},
    {14, 35, 10, "OUTPUT BYTE", Break::Yes},
    {16, 29, 11, "BIT NO  7 6 5 4 3 2 1 0", Break::Yes},
    {17, 31, 14, "BYTE", Break::Yes},
    {18, 30, 11, "VALUE", Break::Yes},
    {20, 24, 14, "SET OUTPUT BITS WITH NUMERAL KEYS", Break::Yes},
    {11, 9, 10, "CORRECTION FORMULA: "},
    {0, 0, 11, "NEW VALUE = ((ORIG VALUE + 128) \\ 8) AND 31", Break::Yes},
    {23, 3, 11, "CHANGE PORT ADDRESS "},
    {0, 0, 14, "<P>   "},
    {0, 0, 11, "RETURN TO MENU "},
    {0, 0, 14, "<M>   "},
    {0, 0, 11, "OUTPUT COUNTER UP/DOWN "},
    {0, 0, 14, "<+ ->", Break::Yes},
};

// Fills the frame between two nested outlines. The seed must lie between them, and both must be
// drawn first, because the fill stops at their colour 15; a seed inside the inner box would flood
// the text area.
void double_box(Screen& s, Point a, Point b, Point c, Point d, Point seed) {
  s.draw_box(a, b, 15);
  s.draw_box(c, d, 15);
  s.flood_fill(seed, 7, 15);
}

// bits and value describe the same byte, and whichever one a key changes, the other has to be
// rebuilt before the next key.
struct OutputState {
  // Bits 0 to 7 are the data lines; the numeral keys 8 and 9 toggle entries that no line shows.
  std::array<int, 10> bits{};
  int value = 0;
};

// Rebuilds value from bits, shows both and writes the byte to the port.
void output_refresh(Runtime& rt, Module& m, OutputState& o) {
  Screen& s = rt.screen;
  s.locate(17, 36);
  o.value = 0;
  for (int n = 7; n >= 0; --n) {
    // Bits 0 and 3 set give 1 + 8 = 9. Entries 8 and 9 lie outside the loop, so those keys just
    // write the same byte again.
    o.value += o.bits[static_cast<std::size_t>(n)] << n;
    s.print_text(number_text(static_cast<float>(o.bits[static_cast<std::size_t>(n)])));
  }
  s.print_text("", Break::Yes);
  s.locate(18, 36);
  s.print_number(static_cast<float>(o.value));
  s.print_text("   ", Break::Yes);
  rt.port_write(m.base_address, o.value);
}

// The reverse of output_refresh(): takes value as given and rebuilds the bits, so that a numeral
// key pressed afterwards toggles a bit of the counted byte.
void counter_update(Runtime& rt, Module& m, OutputState& o) {
  Screen& s = rt.screen;
  // Counting down from 0 arrives here as -1. The wrap has to come before value is used as an
  // index.
  if (o.value < 0) o.value = 255;
  const std::string& bits = m.bit_text[static_cast<std::size_t>(o.value)];
  s.locate(17, 37);
  s.print_text(bits, Break::Yes);
  s.locate(18, 36);
  s.print_number(static_cast<float>(o.value));
  s.print_text("   ", Break::Yes);
  // Digits sit at the even places of the text, highest bit first. For 5 the text is 0 0 0 0 0 1 0
  // 1, so k = 5 sets bits[2] and k = 7 sets bits[0].
  for (std::size_t k = 0; k < 8; ++k) o.bits[7 - k] = bits[2 * k] == '1' ? 1 : 0;
  rt.port_write(m.base_address, o.value);
}

}  // namespace

void show_port_display_page(Runtime& rt, Module& m) {
  static constexpr std::string_view kBitDoes = "turns that output bit on or off";
  static constexpr std::array<KeyButton, 13> kKeys = {
      KeyButton{Key::of('0'), "Bit 0", kBitDoes},
      {Key::of('1'), "Bit 1", kBitDoes},
      {Key::of('2'), "Bit 2", kBitDoes},
      {Key::of('3'), "Bit 3", kBitDoes},
      {Key::of('4'), "Bit 4", kBitDoes},
      {Key::of('5'), "Bit 5", kBitDoes},
      {Key::of('6'), "Bit 6", kBitDoes},
      {Key::of('7'), "Bit 7", kBitDoes},
      keys::with(keys::kPlus, "Count up", "counts the output byte up by one"),
      keys::with(keys::kMinus, "Count down", "counts the output byte down by one"),
      kPortKey,
      keys::kMenu,
      keys::kEscape};
  static constexpr PageValue kValues[] = {
      {"input byte", 9, 19, 5},
      {"corrected input byte", 9, 55, 5},
      {"output byte", 18, 36, 5},
  };
  rt.show_page({"Parallel port data display/set", kKeys,
                "The port's status register as it is read, raw and corrected to the five input "
                "lines, and the eight output lines of its data register. The numeral keys turn "
                "output bits on and off; plus and minus count the output byte.",
                kValues});
  // What it measured: each change of the status register or of the output byte, with its time.
  static constexpr std::string_view kColumns[] = {"time (s)", "status byte", "corrected input",
                                                  "output byte"};
  rt.measured().start(kColumns);
  Screen& s = rt.screen;
  print_at(s, 2, 20, 11, "DISPLAY/SET DATA ON PARALLEL PORT AT ");
  s.set_colour(14);
  s.print_text(port_text(m), Break::Yes);
  print_cells(s, kTexts);
  double_box(s, {48, 42}, {288, 140}, {52, 46}, {284, 136}, {49, 43});
  double_box(s, {336, 42}, {584, 140}, {340, 46}, {580, 136}, {337, 43});
  s.set_colour(15);
  double_box(s, {192, 168}, {440, 266}, {196, 172}, {436, 262}, {321, 169});
  s.set_colour(15);

  OutputState o;
  // With the bits still all 0, this drives the port's outputs to 0 and fills the output box.
  output_refresh(rt, m, o);
  // No byte equals -1, so the first pass always logs a row.
  int logged_status = -1, logged_output = -1;
  for (;;) {
    const int p = rt.port_read(m.status_address);
    // Adding 128 inverts bit 7, since the carry is masked off, and dividing by 8 drops the three
    // low bits. For 200: 328 / 8 = 41, and 41 & 31 = 9.
    const int q = ((p + 128) / 8) & 31;
    // The loop runs far more often than the bytes change, so a row is added just on a change. q
    // needs no test, as it follows from p.
    if (p != logged_status || o.value != logged_output) {
      rt.measured().add({rt.page_time_s(), static_cast<double>(p), static_cast<double>(q),
                         static_cast<double>(o.value)});
      logged_status = p;
      logged_output = o.value;
    }
    s.locate(8, 20);
    s.print_text(m.bit_text[static_cast<std::size_t>(p)], Break::Yes);
    s.locate(9, 19);
    s.print_text(number_text(static_cast<float>(p)));
    // Two blanks cover what a three-digit value leaves behind when a one-digit value follows.
    s.print_text("  ", Break::Yes);
    s.locate(8, 56);
    s.print_text(m.bit_text[static_cast<std::size_t>(q)], Break::Yes);
    s.locate(9, 55);
    s.print_text(number_text(static_cast<float>(q)));
    s.print_text("  ", Break::Yes);

    const Key key = rt.poll_key();
    if (!key) continue;
    if (is_leave_key(key)) return_to_menu(rt, m);
    if (key.is_letter('P')) {
      // The next pass reads the new port's status, but the output byte on show reaches that port
      // only with the next output key.
      next_port(rt, m, 2, 57);
    } else if (key.is_char('+')) {
      // The mask wraps 255 + 1 to 0.
      o.value = (o.value + 1) & 255;
      counter_update(rt, m, o);
    } else if (key.is_char('-')) {
      o.value -= 1;
      counter_update(rt, m, o);
    } else if (const char digit = key.character(); digit >= '0' && digit <= '9') {
      // The digit is the index itself, 0 to 9, which is why bits has ten entries.
      auto& bit = o.bits[static_cast<std::size_t>(digit - '0')];
      bit = (bit + 1) & 1;
      output_refresh(rt, m, o);
    }
  }
}

}  // namespace voltwise::interface
