// The screen's text: which characters a cell gives as drawing goes on over it, the PC characters
// in Unicode, and the text copies of real pages written by the headless runner.
#include "common/display/screen_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/font.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

std::string row_text(const Screen& s, int row) {
  return voltwise::screen_text_rows(s)[static_cast<std::size_t>(row - 1)];
}

TEST(ScreenText, CellsKeepTheirCharacterWhileItShows) {
  Screen s;
  s.locate(3, 5);
  s.set_colour(14);
  s.print_text("AB CD");
  EXPECT_EQ(row_text(s, 3), "    AB CD");
  EXPECT_EQ(row_text(s, 2), "");

  // A line through the blank part of a cell (row 3, cell 5 spans y 28-41) keeps it; one in the
  // same colour over all of a cell's blank pixels is a fill.
  s.draw_line({32, 41}, {39, 41}, 4);
  EXPECT_EQ(row_text(s, 3), "    AB CD");
  // Erasing a cell in colour 0, or filling it in a colour, leaves a blank.
  s.fill_box({40, 28}, {47, 41}, 0);
  EXPECT_EQ(row_text(s, 3), "    A  CD");
  s.fill_box({64, 28}, {71, 41}, 9);
  EXPECT_EQ(row_text(s, 3), "    A  C");
  // A glyph broken in another colour no longer reads; printing again brings it back.
  s.draw_line({56, 28}, {56, 41}, 2);
  s.draw_line({57, 28}, {63, 41}, 2);
  EXPECT_EQ(row_text(s, 3), "    A");
  s.locate(3, 6);
  s.print_text("B");
  EXPECT_EQ(row_text(s, 3), "    AB");
  // The picture moved out in complement (the menu bar) still reads.
  s.put_image({32, 28}, s.capture_rect({32, 28}, {47, 41}), PutAction::Complement);
  EXPECT_EQ(row_text(s, 3), "    AB");
  s.clear_screen();
  EXPECT_EQ(voltwise::screen_text(s), std::string(25, '\n'));
}

// Lights the pixels of a character's glyph in colour 15 with lines, as a page's graphics may.
void light_glyph(Screen& s, unsigned char ch, int x0, int y0) {
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x)
      if (kPcFont[ch][static_cast<std::size_t>(y)] & (0x80 >> x))
        s.plot_point({x0 + x, y0 + y}, 15);
}

// A cell a fill covered holds no character until one is printed there again: a line drawn later
// over exactly the old glyph's pixels does not bring it back.
TEST(ScreenText, AFilledCellForgetsItsCharacter) {
  for (const bool flood : {false, true}) {
    SCOPED_TRACE(flood ? "flood fill" : "box");
    Screen s;
    s.set_colour(15, 1);
    s.locate(2, 3);
    s.print_text("-");  // cell (2, 3): x 16-23, y 14-27; the dash lights row 20
    if (flood) {
      s.draw_box({10, 10}, {30, 30}, 4);
      s.flood_fill({12, 12}, 0, 4);
    } else {
      s.fill_box({0, 0}, {100, 40}, 0);
    }
    EXPECT_EQ(row_text(s, 2), "");
    light_glyph(s, '-', 16, 14);
    EXPECT_EQ(row_text(s, 2), "");
    s.locate(2, 3);
    s.print_text("+");
    EXPECT_EQ(row_text(s, 2), "  +");
  }
  // A box that covers a cell only in part leaves its character to be judged from its pixels.
  Screen s;
  s.set_colour(15, 1);
  s.locate(2, 3);
  s.print_text("-");
  s.fill_box({16, 14}, {22, 27}, 0);
  light_glyph(s, '-', 16, 14);
  EXPECT_EQ(row_text(s, 2), "  -");
}

// The rectifier pages, opened from their sub-menu: the sub-menu's "RECTIFIER - ..." left no dash
// in front of the output's "+VE".
TEST(PageText, RectifierPagesReadTheirOwnLabels) {
  for (const char* name :
       {"half-wave-rectifier", "full-wave-bi-phase-rectifier", "full-wave-bridge-rectifier"}) {
    SCOPED_TRACE(name);
    SuiteDir d;
    HeadlessOptions o;
    o.dir = d.path().string();
    o.open = name;
    o.keys = "{IDLE 20}";
    const HeadlessResult r = run_headless(o);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(row_text(*r.screen, 7), "               +VE                            PEAK Vdc");
    EXPECT_NE(row_text(*r.screen, 17).find("               -VE"), std::string::npos);
  }
}

TEST(ScreenText, TextPrintedInColourZeroIsBlank) {
  Screen s;
  s.set_colour(0);
  s.print_text("HIDDEN");
  EXPECT_EQ(row_text(s, 1), "");
}

TEST(ScreenText, PcCharactersInUnicode) {
  const struct {
    std::uint8_t pc;
    const char* utf8;
  } cases[] = {
      {'A', "A"},      {16, "\u25BA"},  {24, "\u2191"},  {25, "\u2193"},  {26, "\u2192"},
      {30, "\u25B2"},  {31, "\u25BC"},  {179, "\u2502"}, {196, "\u2500"}, {201, "\u2554"},
      {219, "\u2588"}, {230, "\u00B5"}, {248, "\u00B0"}, {0, " "},        {255, " "},
  };
  for (const auto& c : cases) EXPECT_EQ(pc_char_utf8(c.pc), c.utf8) << int{c.pc};
  // Every character of the set prints as itself.
  Screen s;
  for (int ch = 1; ch < 255; ++ch) {
    s.locate(1, 1);
    const char text[] = {static_cast<char>(ch), 'x', '\0'};
    s.print_text(text);
    EXPECT_EQ(row_text(s, 1), (ch == ' ' ? " " : pc_char_utf8(static_cast<std::uint8_t>(ch))) + "x")
        << ch;
  }
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the menu with `keys` and gives the text written by --text at the end.
std::string page_text(const std::string& keys, const std::string& sim = "") {
  SuiteDir d;
  HeadlessOptions o;
  o.dir = d.path().string();
  o.keys = keys;
  o.sim = sim;
  o.program = "ZEMOMENU";
  o.text = (d.path() / "page.txt").string();
  const HeadlessResult r = run_headless(o);
  EXPECT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(read_file(o.text), voltwise::screen_text(*r.screen));
  return read_file(o.text);
}

std::string down(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "{DOWN}";
  return s;
}

TEST(PageText, MainMenu) {
  EXPECT_EQ(page_text(""),
            "\n"
            "                        KMT VOLTWISE 2000 PROGRAMS V1.1\n"
            "\n"
            "   BASIC COLOUR CODES                     DIGITAL SAMPLING AND LOGIC DEMO\n"
            "   RESISTOR VALUES AND COLOUR CODES       FREQUENCY AND TIME\n"
            "   RESISTORS IN SERIES AND PARALLEL       SINE WAVE VALUE RELATIONSHIPS\n"
            "   CAPACITORS IN SERIES AND PARALLEL      2-INPUT LOGIC GATES\n"
            "   RESISTOR-CAPACITOR CHARGING GRAPH      8-BIT BINARY LOGIC\n"
            "   POTENTIOMETERS                         BINARY, HEX, DECIMAL CONVERTER\n"
            "   OHM'S LAW AND RELATIONSHIPS            BINARY, HEX, DECIMAL TABLE 0-255\n"
            "   SIMPLE DIODE                           OP.AMPS - MENU\n"
            "   LIGHT EMITTING DIODE (LED)             TRANSISTORS - MENU\n"
            "   ZENER DIODE                            POWER SUPPLIES - MENU\n"
            "   PARALLEL PORT DATA DISPLAY/SET         DISPLAYS - MENU\n"
            "   COMPUTER AS FREQUENCY COUNTER          CAPACITORS - DIFFERENTIATION\n"
            "   PULSE INPUT WAVEFORM DISPLAY           CAPACITORS - INTEGRATION\n"
            "   ANALOGUE INPUT WAVEFORM DISPLAY        QUIT FROM VOLTWISE PROGRAM\n"
            "   ANALOGUE-DIGITAL-ANALOGUE DEMO\n"
            "\n\n\n\n"
            "                  SELECT WITH CURSOR ARROWS THEN PRESS <ENTER>\n"
            "                           M AND Q ALSO QUIT PROGRAM\n"
            "\n");
}

TEST(PageText, ZenerPageWithItsArrowsAndTriangles) {
  EXPECT_EQ(page_text(down(9) + "{ENTER}+"),
            "\n"
            "                                ZENER DIODE\n"
            "    TYPICAL AVAILABLE ZENER WATTAGE VALUES: 400mW, 500mW, 1W, 1.3W, 5W, 20W\n"
            "\n"
            "               VARIABLES                              RESULTS\n"
            "           R1  = 110R                    THROUGH  CURRENT (mA)  POWER (mW)\n"
            "           R2  = 1K0                       R1     11.818        15.363\n"
            "           D1  = 4.7V                      R2     4.7           22.09\n"
            "           Vin = 6.0V                      D1     7.1181        33.4554\n"
            "                                 Vin\n"
            "\n"
            "                                    R1\n"
            "  CONTROLS: ↑, ↓, +, -, *, /        BALLAST\n"
            "  MENU: M\n"
            "                                             Vout 4.7  V\n"
            "  SET:\n"
            "  ►R1 TO 1 OHM                D1         R2\n"
            "  ►Vin AVAILABLE           ZENER         LOAD\n"
            "  ►D1 FOR Vout REQUIRED\n"
            "  ►R1/R2 FOR MAX LOAD mA EXPECTED\n"
            "   ALLOW D1 10mA MIN CURRENT FLOW        NB. R2 REPRESENTS THE LOAD (CIRCUIT)\n"
            "   NOTE R1 VAL AND MIN mW RATING  0V     WHICH THE ZENER VOLTAGE HAS TO POWER\n"
            "  ►R2 FOR MIN LOAD mA EXPECTED           AND IS NOT AN ACTUAL RESISTOR\n"
            "   NOTE D1 VALUE AND MIN mW RATING\n"
            "\n");
}

TEST(PageText, PortDisplayShowsItsBits) {
  const std::string text = page_text(down(10) + "{ENTER}135", "in0=low,in2=low,in3=high");
  const std::string expected_rows[] = {
      "                   DISPLAY/SET DATA ON PARALLEL PORT AT &H378",
      "           BIT NO  7 6 5 4 3 2 1 0             BIT NO  7 6 5 4 3 2 1 0",
      "        ORIG BYTE  0 1 0 0 0 0 0 0           NEW BYTE  0 0 0 1 1 0 0 0",
      "            VALUE  64                           VALUE  24",
      "                              BYTE  0 0 1 0 1 0 1 0",
      "                             VALUE  42",
  };
  for (const std::string& row : expected_rows)
    EXPECT_NE(text.find("\n" + row + "\n"), std::string::npos) << row << "\nin:\n" << text;
}

TEST(PageText, TextTokenWritesAtThatPointAndBadPathsFail) {
  SuiteDir d;
  HeadlessOptions o;
  o.dir = d.path().string();
  o.keys = "{TEXT " + (d.path() / "menu.txt").string() + "}" + down(9) + "{ENTER}";
  o.program = "ZEMOMENU";
  HeadlessResult r = run_headless(o);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(read_file(d.path() / "menu.txt"), page_text(""));

  for (const std::string bad : {"/nonexistent-folder/x.txt", "/dev/full"}) {
    o.keys = "";
    o.text = bad;
    r = run_headless(o);
    EXPECT_EQ(r.exit_status, 1) << bad;
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_EQ(r.message.rfind(bad + ": ", 0), 0u) << r.message;
    o.text.clear();
    o.keys = "{TEXT " + bad + "}";
    r = run_headless(o);
    EXPECT_EQ(r.exit_status, 1) << bad;
    EXPECT_EQ(r.message.rfind(bad + ": ", 0), 0u) << r.message;
  }
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder"));
  EXPECT_FALSE(std::filesystem::exists("/dev/full.part"));
}

}  // namespace
}  // namespace voltwise

namespace voltwise {
namespace {

TEST(ScreenText, SelectionBarMarksItsRunAndMovesWithTheBar) {
  SuiteDir d;
  const struct {
    const char* keys;
    int row;  // 0-based
    std::pair<int, int> run;
  } cases[] = {
      {"", 3, {3, 20}},          // BASIC COLOUR CODES
      {"{DOWN}", 4, {3, 34}},    // RESISTOR VALUES AND COLOUR CODES
      {"{RIGHT}", 3, {42, 72}},  // DIGITAL SAMPLING AND LOGIC DEMO
  };
  for (const auto& c : cases) {
    const auto r = d.run("ZEMOMENU", c.keys);
    const auto rows = screen_text_marked(*r.screen);
    for (int i = 0; i < kTextRows; ++i) {
      const auto want =
          i == c.row ? std::vector<std::pair<int, int>>{c.run} : std::vector<std::pair<int, int>>{};
      EXPECT_EQ(rows[static_cast<std::size_t>(i)].marks, want) << c.keys << " row " << i;
    }
  }
}

TEST(ScreenTextFeed, OnlyChangesAndAtMostSoOften) {
  Screen s;
  s.locate(2, 1);
  s.print_text("A \"B\"");
  ScreenTextFeed feed;
  const auto first = feed.update(s, 10.0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rfind("{\"rows\":[[\"\",[]],[\"A \\\"B\\\"\",[]],[\"\",[]]", 0), 0u) << *first;
  s.locate(3, 1);
  s.print_text("C");
  EXPECT_FALSE(feed.update(s, 10.1));  // too soon: it comes at the next update after the interval
  EXPECT_TRUE(feed.update(s, 10.31));
  s.draw_line({0, 300}, {639, 300}, 4);  // drawn, but no text changed
  EXPECT_FALSE(feed.update(s, 11.0));
  // A moving page: the picture changes every frame, the text is read once an interval.
  s.draw_line({0, 301}, {639, 301}, 4);
  s.locate(4, 1);
  s.print_text("D");
  EXPECT_FALSE(feed.update(s, 11.1));  // read at 11.0 already
  EXPECT_TRUE(feed.update(s, 11.31));
}

}  // namespace
}  // namespace voltwise
