// The frequency counter (topic 1).
#include <cstdlib>
#include <filesystem>

#include "app/programs.h"
#include "common/suite_runner.h"
#include "interface/module.h"
#include "interface_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "port/sim.h"

namespace voltwise {
namespace {

using namespace testing;

float shown_frequency(const Screen& s) {
  return std::strtof(screen_text(s, 17, 39, 12).c_str(), nullptr);
}

// A square wave shows its frequency to within one count of the gate. The gate opens on a tick
// of the 18.2-a-second timer and lasts 19 ticks; the reading is half the edges over that time.
// Each sample here costs one register access and one timer read (1 us each), and every 256th
// access a microsecond more, so at access_us=1 the loop resolves every edge up to about 166 kHz.
TEST(FrequencyCounter, ReadsASquareWavesFrequency) {
  for (const double hz : {0.0, 1.0, 7.0, 50.0, 100.0, 440.0, 1000.0, 10000.0, 160000.0}) {
    SuiteDir d;
    const std::string sim = hz == 0 ? "in0=low" : "in0=square:" + std::to_string(hz);
    const auto r = run_topic(d, 1, "{IDLE 2}", sim);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_NEAR(shown_frequency(*r.screen), hz, 0.5) << sim;
  }
}

// A pause holds the page with its clock: a run paused in the middle (for 5 s of idle polls)
// shows the same readings at the same page time as one without, whichever key pauses it.
TEST(FrequencyCounter, APauseInTheMiddleChangesNoReading) {
  for (const char* sim : {"in0=square:7", "in0=square:100"}) {
    SuiteDir d;
    const auto plain = run_topic(d, 1, "{IDLE 1}{IDLE 1}", sim);
    for (const char* paused :
         {"{IDLE 1}{PAUSE}{IDLE 5000}{RESUME}{IDLE 1}", "{IDLE 1}{F9}{IDLE 5000}{F9}{IDLE 1}"}) {
      const auto r = run_topic(d, 1, paused, sim);
      ASSERT_EQ(r.exit_status, 0) << r.message;
      EXPECT_EQ(r.elapsed_us, plain.elapsed_us) << sim << " " << paused;
      EXPECT_TRUE(r.screen->pixels() == plain.screen->pixels()) << sim << " " << paused;
    }
  }
}

// The reading is the rate over the gate's true length, to the nearest half hertz.
TEST(FrequencyCounter, GateFrequencyIsEdgesOverTheGatesLength) {
  struct Case {
    float edges;
    int ticks;
    float hz;
  };
  for (const Case c : {Case{0, 19, 0}, Case{200, 19, 96}, Case{209, 19, 100}, Case{2088, 19, 1000},
                       Case{3, 19, 1.5f}, Case{2, 19, 1}, Case{10, 0, 0}}) {
    EXPECT_EQ(interface::gate_frequency_hz(interface::Gate{c.edges, c.ticks}), c.hz)
        << c.edges << " in " << c.ticks;
  }
}

// A key waiting ends the gate at once: that gate's count is not shown and the key acts now.
TEST(FrequencyCounter, AKeyEndsTheGateWithoutAReading) {
  SuiteDir d;
  const auto full = run_topic(d, 1, "{IDLE 1}", "in0=square:100");
  ASSERT_EQ(full.exit_status, 0) << full.message;
  EXPECT_NEAR(shown_frequency(*full.screen), 100, 0.5);
  const auto cut = run_topic(d, 1, "{IDLE 1}b", "in0=square:100");
  ASSERT_EQ(cut.exit_status, 0) << cut.message;
  EXPECT_EQ(screen_text(*cut.screen, 17, 29, 12), "10:00:00   0");
  EXPECT_EQ(screen_text(*cut.screen, 7, 28, 15), "AND VALUE   16 ");
  EXPECT_LT(cut.elapsed_us, 100000);
}

TEST(FrequencyCounter, SteadyInputShowsZeroAfterEveryGate) {
  for (const char* sim : {"in0=high", "in0=low"}) {
    SuiteDir d;
    const auto r = run_topic(d, 1, "{IDLE 3}", sim);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_EQ(screen_text(*r.screen, 17, 29, 18), "10:00:03   0      ") << sim;
    EXPECT_EQ(cell_colour(*r.screen, 17, 40), 14);
  }
}

TEST(FrequencyCounter, ReadsTheActiveLineRawAndInput4AsWell) {
  SuiteDir d;
  // Input 4 reads inverted; its frequency is the same.
  const auto r = run_topic(d, 1, "{IDLE 1}", "in0=low,in4=square:10", 0, 4);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_NEAR(shown_frequency(*r.screen), 10, 1);
  // The gate counts the line the page shows: line 4 while in0 is steady.
  const auto other = run_topic(d, 1, "{IDLE 1}", "in0=low,in3=square:50", 0, 3);
  EXPECT_NEAR(shown_frequency(*other.screen), 50, 3);
}

TEST(FrequencyCounter, BCyclesTheLineTheStarsAndTheMask) {
  for (int presses = 0; presses <= 5; ++presses) {
    SuiteDir d;
    const auto r = run_topic(d, 1, std::string(static_cast<std::size_t>(presses), 'b'));
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const int line = presses % 5;
    const Screen& s = *r.screen;
    std::string marker = line == 4 ? "*         " : std::string(11, ' ');
    if (line < 4) marker[static_cast<std::size_t>(8 - 2 * line)] = '*';
    EXPECT_EQ(screen_text(s, 6, 28, 12 + static_cast<int>(marker.size())), "ACTIVE BIT  " + marker)
        << line;
    EXPECT_EQ(screen_text(s, 12, 28, 12 + static_cast<int>(marker.size())), "SELECTED    " + marker)
        << line;
    // Line n's star under register bit n + 3 and under input n.
    EXPECT_EQ(screen_text(s, 5, 48 - 2 * line, 1), std::to_string(line + 3)) << line;
    EXPECT_EQ(screen_text(s, 11, 48 - 2 * line, 1), std::to_string(line)) << line;
    const std::string mask = "AND VALUE   " + std::to_string(8 << line) + "  ";
    EXPECT_EQ(screen_text(s, 7, 28, static_cast<int>(mask.size())), mask) << line;
  }
}

TEST(FrequencyCounter, DrawsItsLayout) {
  SuiteDir d;
  const auto r = run_topic(d, 1, "");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 17, 49), "MONITOR FREQUENCY INPUT ON PARALLEL PORT AT &H378");
  EXPECT_EQ(screen_text(s, 5, 28, 27), "REG BIT NO  7 6 5 4 3 2 1 0");
  EXPECT_EQ(cell_colour(s, 7, 28), 14);
  EXPECT_EQ(cell_colour(s, 7, 32), 11);
  EXPECT_EQ(cell_colour(s, 7, 40), 14);
  EXPECT_EQ(screen_text(s, 16, 29, 25), "TIME       FREQUENCY (Hz)");
  EXPECT_EQ(screen_text(s, 17, 29, 12), "10:00:00   0");
  EXPECT_EQ(screen_text(s, 23, 15, 52), "SET PORT ADDRESS <P>   SET ACTIVE BIT <B>   MENU <M>");
  for (const Point p :
       {Point{200, 42}, Point{446, 112}, Point{204, 46}, Point{442, 248}, Point{200, 196}})
    EXPECT_EQ(s.pixel(p.x, p.y), 15) << p.x << "," << p.y;
  EXPECT_EQ(s.pixel(202, 44), 0);
}

TEST(FrequencyCounter, PortKeyShowsTheNextPortAndReadsThere) {
  SuiteDir d;
  const auto r = run_topic(d, 1, "p{IDLE 1}", "in0=square:20");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(screen_text(*r.screen, 2, 61, 5), "&H278");
  EXPECT_NEAR(shown_frequency(*r.screen), 20, 1.5);
}

TEST(FrequencyCounter, GateEndsAcrossMidnight) {
  SuiteDir d;
  const auto r = run_topic(d, 1, "{IDLE 3}", "in0=square:5", 0, 0, 86399.5);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  EXPECT_EQ(screen_text(*r.screen, 17, 29, 8), "00:00:02");
  EXPECT_NEAR(shown_frequency(*r.screen), 5, 0.5);
}

// A live source the page fell behind: the bench's 100 Hz square, with a gap in what the port
// answered every `gap_every` reads (only once when `once`).
class GappyBench : public SimBench {
 public:
  GappyBench(BusClock& clock, long gap_every, bool once)
      : SimBench(SimSettings::defaults(), clock), gap_every_(gap_every), once_(once) {}
  std::uint8_t read(int address) override {
    if (++reads_ % gap_every_ == 0 && !(once_ && gaps_ > 0)) ++gaps_;
    hold_nothing();  // every read is counted
    return SimBench::read(address);
  }
  std::uint64_t gaps() const override { return gaps_; }

 private:
  long gap_every_, reads_ = 0;
  bool once_;
  std::uint64_t gaps_ = 0;
};

// No gate that saw a gap shows a reading: the page says so and starts the gate again, and the
// first whole gate after it reads right and takes the notice away.
TEST(FrequencyCounter, AGateWithAGapInTheSignalShowsNoReading) {
  // A gate is about 500000 reads here.
  for (const bool once : {false, true}) {
    SuiteDir d;
    d.write("ZEMOPATH.TXT", handoff(1, kFirstEntry + 1));
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(d.path());
    HeadlessBackend backend(*parse_key_script("{IDLE 4}"), 36000, nullptr);
    GappyBench port(backend, once ? 700000 : 200000, once);
    Screen screen;
    run_suite(suite_programs(), "ZEMOE001", screen, backend, port, std::vector<std::string>{});
    std::filesystem::current_path(saved);
    const std::string notice = screen_text(screen, 20, 17, 41);
    if (!once) {
      // A gap in every gate: never a reading, and the notice stands.
      EXPECT_EQ(screen_text(screen, 17, 39, 2), " 0");
      EXPECT_EQ(notice, "SIGNAL INTERRUPTED: THE GATE STARTS AGAIN");
    } else {
      EXPECT_NEAR(shown_frequency(screen), 100, 0.5);
      EXPECT_EQ(notice, std::string(41, ' '));
    }
  }
}

}  // namespace
}  // namespace voltwise
