// The simulated bench fed bytes directly: settings, input lines, the serial converter, the
// write record and the time each access takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "port/sim.h"

namespace voltwise {
namespace {

class FakeClock : public BusClock {
 public:
  double now_s() override { return t_s; }
  void spend_us(double us) override {
    spent_us += us;
    t_s += us / 1e6;
  }
  double t_s = 0;
  double spent_us = 0;
};

constexpr int kData = 0x378, kStatus = 0x379;

SimSettings settings(const std::string& text) {
  SimSettings s = SimSettings::defaults();
  const auto applied = s.apply(text);
  EXPECT_TRUE(applied.ok()) << applied.error();
  return s;
}

// One conversion as the oscilloscope clocks it: select, then eight clock pulses, reading
// input 1 after each rising edge.
int convert(SimBench& bench, int data = kData) {
  bench.write(data, 2);
  int value = 0;
  for (int i = 0; i < 8; ++i) {
    bench.write(data, 1);
    value = value * 2 + ((bench.read(data + 1) & 16) ? 1 : 0);
    bench.write(data, 0);
  }
  return value;
}

TEST(SimSettings, DefaultsGiveEveryPageASignal) {
  const SimSettings s = SimSettings::defaults();
  EXPECT_EQ(s.inputs[0].kind, SignalSource::Kind::Square);
  EXPECT_EQ(s.inputs[0].hz, 100);
  EXPECT_EQ(s.inputs[1].kind, SignalSource::Kind::Adc);
  EXPECT_EQ(s.inputs[4].kind, SignalSource::Kind::High);
  EXPECT_EQ(s.adc.kind, AnalogueSource::Kind::Sine);
  EXPECT_EQ(s.adc.hz, 50);
  EXPECT_EQ(s.access_us, 1.0);
}

TEST(SimSettings, GivenSettingsChangeOnlyThemselves) {
  SimSettings s = settings("in2=high,adc=dc:7,access_us=0.25");
  EXPECT_EQ(s.inputs[2].kind, SignalSource::Kind::High);
  EXPECT_EQ(s.adc.kind, AnalogueSource::Kind::Dc);
  EXPECT_EQ(s.adc.code, 7);
  EXPECT_EQ(s.access_us, 0.25);
  EXPECT_EQ(s.inputs[0].hz, 100);
  EXPECT_EQ(s.inputs[3].hz, 1000);
  EXPECT_TRUE(s.apply("in1=square:2.5,adc=triangle:3,unused_bits=7,").ok());
  EXPECT_EQ(s.inputs[1].kind, SignalSource::Kind::Square);
  EXPECT_EQ(s.inputs[1].hz, 2.5);
  EXPECT_EQ(s.adc.kind, AnalogueSource::Kind::Triangle);
  EXPECT_EQ(s.unused_bits, 7);
  // Sound sources: the name or path is everything after the first colon.
  EXPECT_TRUE(s.apply("in0=audio,in1=adc,in2=audio:USB Mic: front,in3=file:/tmp/a=b:c.wav,"
                      "adc=file:tone.flac")
                  .ok());
  EXPECT_EQ(s.inputs[0].kind, SignalSource::Kind::Audio);
  EXPECT_EQ(s.inputs[0].where, "");
  EXPECT_EQ(s.inputs[1].kind, SignalSource::Kind::Adc);
  EXPECT_EQ(s.inputs[2].where, "USB Mic: front");
  EXPECT_EQ(s.inputs[3].kind, SignalSource::Kind::File);
  EXPECT_EQ(s.inputs[3].where, "/tmp/a=b:c.wav");
  EXPECT_EQ(s.adc.kind, AnalogueSource::Kind::File);
  EXPECT_EQ(s.adc.where, "tone.flac");
}

TEST(SimSettings, BadSettingsAreNamed) {
  for (const char* bad :
       {"in5=low",    "in0=medium", "in0=square",   "in0=square:-1", "adc=dc:256",
        "adc=dc:1.5", "adc=sine",   "access_us=-1", "access_us=x",   "unused_bits=8",
        "speed=3",    "in0",        "in0=adc",      "in4=adc",       "adc=adc",
        "in2=file",   "in2=file:",  "adc=file:",    "adc=audi",      "in3=audio2"}) {
    SimSettings s = SimSettings::defaults();
    const auto applied = s.apply(bad);
    ASSERT_FALSE(applied.ok()) << bad;
    const std::string name = std::string(bad).substr(0, std::string(bad).find('='));
    EXPECT_NE(applied.error().find(name), std::string::npos) << applied.error();
  }
}

TEST(SimBench, InputLinesAtTheirTrueLevelsAndInput4InvertedAtTheRegister) {
  FakeClock clock;
  struct Case {
    const char* sim;
    int status;
  };
  for (const Case c : {Case{"in0=low,in1=low,in2=low,in3=low,in4=low", 0x80},
                       Case{"in0=low,in1=low,in2=low,in3=low,in4=high", 0x00},
                       Case{"in0=high,in1=low,in2=high,in3=low,in4=high", 0x28},
                       Case{"in0=high,in1=high,in2=high,in3=high,in4=low,unused_bits=7", 0xFF}}) {
    SimBench bench(settings(c.sim), clock);
    EXPECT_EQ(bench.read(kStatus), c.status) << c.sim;
    EXPECT_EQ(bench.read(0x279), c.status) << c.sim;  // the same circuit on every port
  }
}

TEST(SimBench, SquareWaveIsHighForTheFirstHalfOfEachPeriod) {
  FakeClock clock;
  SimBench bench(settings("in3=square:10"), clock);
  for (const auto& [t, level] : std::vector<std::pair<double, bool>>{{0.0, true},
                                                                     {0.049, true},
                                                                     {0.051, false},
                                                                     {0.099, false},
                                                                     {0.101, true},
                                                                     {12.34, true},
                                                                     {12.36, false}})
    EXPECT_EQ(bench.input_level(3, t), level) << t;
}

TEST(SimBench, ConverterShiftsItsResultOutMostSignificantBitFirst) {
  FakeClock clock;
  for (const int code : {0, 1, 0x80, 0xA5, 0x5A, 255}) {
    SimBench bench(settings("adc=dc:" + std::to_string(code)), clock);
    EXPECT_EQ(convert(bench), code);
    EXPECT_EQ(convert(bench), code);
  }
}

TEST(SimBench, ConverterIsInput1OnlyWhenThatIsItsSource) {
  FakeClock clock;
  SimBench adc(settings("adc=dc:255"), clock);  // in1=adc, the default
  EXPECT_FALSE(adc.read(kStatus) & 16);         // idle: low
  adc.write(kData, 0);                          // selected: the top bit of 255
  EXPECT_TRUE(adc.read(kStatus) & 16);
  adc.write(kData, 2);
  EXPECT_FALSE(adc.read(kStatus) & 16);
  // Any other source keeps the converter off the line, selected or not (the module writes 0 to
  // the data register at start, which selects it).
  for (const char* sim : {"adc=dc:255,in1=low", "adc=dc:0,in1=high", "adc=dc:0,in1=square:50"}) {
    SimBench bench(settings(sim), clock);
    clock.t_s = 0.001;  // the square wave's high half
    const bool level = bench.input_level(1, clock.t_s);
    for (const int data : {0, 2, 1, 0}) {
      bench.write(kData, static_cast<std::uint8_t>(data));
      EXPECT_EQ((bench.read(kStatus) & 16) != 0, level) << sim << " data " << data;
    }
    EXPECT_EQ(convert(bench), level ? 255 : 0) << sim;
  }
}

TEST(SimBench, ConverterSamplesWhenSelectedAndShiftsOnRisingClockEdges) {
  FakeClock clock;
  SimBench bench(settings("adc=triangle:1"), clock);  // code rises 510 a second at first
  clock.t_s = 0.25;                                   // 127.5 -> 128
  bench.write(kData, 2);
  bench.write(kData, 1);  // select and clock at once: the top bit
  std::vector<int> bits{(bench.read(kStatus) & 16) ? 1 : 0};
  clock.t_s = 0.4;  // the input moves on; the sampled value does not
  // Writes that do not raise the clock shift nothing.
  bench.write(kData, 1);
  bench.write(kData, 0);
  bench.write(kData, 0);
  for (int i = 0; i < 7; ++i) {
    bench.write(kData, 1);
    bits.push_back((bench.read(kStatus) & 16) ? 1 : 0);
    bench.write(kData, 0);
  }
  EXPECT_EQ(bits, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
  // After the eighth bit the line stays low.
  bench.write(kData, 1);
  EXPECT_FALSE(bench.read(kStatus) & 16);
  // Deselecting mid-way and selecting again starts a new conversion at the top bit.
  clock.t_s = 0.5;  // 255
  EXPECT_EQ(convert(bench), 255);
}

TEST(SimBench, AnalogueSignalsAreFullScale) {
  FakeClock clock;
  SimBench sine(settings("adc=sine:2"), clock);
  EXPECT_EQ(sine.analogue_code(0), 128);
  EXPECT_EQ(sine.analogue_code(0.125), 255);
  EXPECT_EQ(sine.analogue_code(0.375), 0);
  SimBench tri(settings("adc=triangle:2"), clock);
  EXPECT_EQ(tri.analogue_code(0), 0);
  EXPECT_EQ(tri.analogue_code(0.25), 255);
  EXPECT_EQ(tri.analogue_code(0.125), 128);
  SimBench dc(settings("adc=dc:200"), clock);
  EXPECT_EQ(dc.analogue_code(123.4), 200);
}

TEST(SimBench, EachPortHasItsOwnDataRegisterAndConverter) {
  FakeClock clock;
  SimBench bench(settings("adc=dc:255"), clock);
  bench.write(kData, 0);  // selects the first port's converter only
  EXPECT_TRUE(bench.read(kStatus) & 16);
  EXPECT_FALSE(bench.read(0x279) & 16);
  bench.write(0x278, 7);
  EXPECT_EQ(bench.data_register(0x378), 0);
  EXPECT_EQ(bench.data_register(0x278), 7);
  EXPECT_EQ(convert(bench, 0x3BC), 255);
}

TEST(SimBench, RecordsWritesAndSpendsTheAccessTime) {
  FakeClock clock;
  SimBench bench(settings("access_us=2.5"), clock);
  bench.write(kData, 5);
  bench.write(0x3BC, 9);
  bench.read(kStatus);
  bench.read(0x300);  // nothing answers there
  EXPECT_EQ(bench.read(0x300), 0xFF);
  EXPECT_DOUBLE_EQ(clock.spent_us, 5 * 2.5);
  ASSERT_EQ(bench.writes().size(), 2u);
  EXPECT_EQ(bench.writes()[0].address, kData);
  EXPECT_EQ(bench.writes()[0].value, 5);
  EXPECT_EQ(bench.writes()[1].address, 0x3BC);
  for (int i = 0; i < 5000; ++i) bench.write(kData, static_cast<std::uint8_t>(i));
  EXPECT_EQ(bench.writes().size(), SimBench::kWriteRecord);
  EXPECT_EQ(bench.writes().back().value, static_cast<std::uint8_t>(4999));
}

// A loop reads the same status byte many times between edges; what it reads is always what the
// lines hold at that moment, on every port, right up to each edge and after every write.
TEST(SimBench, ReadsTheLinesAsTheyAreAtEveryAccess) {
  FakeClock clock;
  clock.t_s = 36000;
  SimBench bench(settings("in0=square:100,in2=square:7,in3=square:1000,access_us=0.5"), clock);
  const int ports[] = {0x378, 0x278};
  for (int i = 0; i < 200000; ++i) {
    const int base = ports[(i / 5000) % 2];
    if (i % 777 == 0) bench.write(base, static_cast<std::uint8_t>(i % 4));  // the converter's lines
    const std::uint8_t got = bench.read(base + 1);  // read at the clock's time after the access
    ASSERT_EQ(got, bench.status_byte(clock.t_s, base)) << "at " << clock.t_s;
  }
  // On an edge, just before and just after it.
  for (const double t_s : {36000.005, 36000.005 - 1e-9, 36000.005 + 1e-9, 36000.0005, 36001.0}) {
    for (const double step_s : {0.0, 0.25e-6}) {
      clock.t_s = t_s - 0.5e-6 - step_s;
      const std::uint8_t got = bench.read(kStatus);
      EXPECT_EQ(got, bench.status_byte(clock.t_s)) << clock.t_s;
    }
  }
}

// A clock that keeps its bench time where a port may spend it itself, and wants to be told
// every `every_s` of it, as the window does at each look; with every_s at minus infinity it
// is told of every access.
class CountClock : public BusClock {
 public:
  explicit CountClock(double every_s) : every_s_(every_s) {
    bench_count_.origin_s = 36000;
    bench_count_.limit_s = every_s_;
  }
  double now_s() override { return bench_count_.origin_s + bench_count_.s; }
  void spend_us(double us) override {
    ++calls;
    bench_count_.s += us * 1e-6;
    if (bench_count_.s >= bench_count_.limit_s) bench_count_.limit_s = bench_count_.s + every_s_;
  }
  int calls = 0;

 private:
  double every_s_;
};

// A sampling loop that answers its own reads between edges reads what the bench would give it,
// at the same times, whatever it wrote in between: the converter's output follows each write.
TEST(SimBench, ReadsAnsweredWithoutACallAreThoseOfTheBench) {
  const SimSettings s = settings("in0=square:100,in2=square:7,in3=square:1000,access_us=0.5");
  CountClock told_each(-std::numeric_limits<double>::infinity()), told_seldom(300e-6);
  SimBench plain(s, told_each), held(s, told_seldom);
  const int ports[] = {0x378, 0x278};
  int accesses = 0;
  for (int i = 0; i < 200000; ++i) {
    const int base = ports[(i / 5000) % 2];
    if (i % 777 == 0) {
      plain.write(base, static_cast<std::uint8_t>(i % 4));
      held.write(base, static_cast<std::uint8_t>(i % 4));
      ++accesses;
    }
    if (i % 1000 == 0) {
      ASSERT_EQ(convert(plain, base), convert(held, base)) << i;
      accesses += 25;
    }
    ASSERT_EQ(plain.read(base + 1), held.read_held_or_call(base + 1)) << i;
    ++accesses;
    ASSERT_EQ(told_each.now_s(), told_seldom.now_s()) << i;
  }
  EXPECT_EQ(told_each.calls, accesses);
  EXPECT_LT(told_seldom.calls, accesses / 20);
  // A port with no reads to hold answers through read().
  EXPECT_EQ(SimBench(s, told_each).held_read().address, -1);
}

// A sine source's codes are those of std::sin, rounded halves up, however the bench works
// them out: at the edges of codes too (at t = 0 the value is exactly half way).
TEST(SimBench, SineCodesAreThoseOfTheSine) {
  FakeClock clock;
  for (const double hz : {50.0, 1.0, 977.0, 0.001, 123456.789}) {
    SimSettings s = SimSettings::defaults();
    s.adc = {AnalogueSource::Kind::Sine, hz, 0, {}, {}};
    const SimBench bench(s, clock);
    for (int i = 0; i < 200000; ++i) {
      const double t_s = i == 0 ? 0.0 : 36000 + i * 0.7391e-6 + i * (1.0 / (7 * hz));
      const double cycles = t_s * hz;
      const double v = std::sin(2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
      const long expected = std::clamp(std::lround(127.5 + 127.5 * v), 0L, 255L);
      ASSERT_EQ(bench.analogue_code(t_s), expected) << hz << " Hz at " << t_s;
    }
  }
}

// Steps made by the bench itself give what the same accesses made one by one give: the bytes,
// the clock's time and its calls, the record of writes, the data registers and the read held
// after, across the clock's limits and the sources' edges.
TEST(SimBench, StepsAreTheAccessesOneByOne) {
  std::vector<PortStep> conversion = {PortStep::write(0, 2)};
  for (int i = 0; i < 8; ++i)
    conversion.insert(conversion.end(),
                      {PortStep::write(0, 1), PortStep::read(1), PortStep::write(0, 0)});
  const std::vector<PortStep> twice_selected = {
      PortStep::write(0, 0), PortStep::read(1), PortStep::write(0, 1), PortStep::read(1),
      PortStep::write(0, 2), PortStep::read(1), PortStep::write(0, 0), PortStep::read(1)};
  const std::vector<PortStep> others = {PortStep::read(1), PortStep::write(2, 4), PortStep::read(2),
                                        PortStep::write(0, 1), PortStep::read(0)};
  const std::vector<PortStep> half(conversion.begin() + 3, conversion.begin() + 14);
  // The rest of a result read, then a new conversion begun.
  const std::vector<PortStep> on_and_again = {
      PortStep::read(1),     PortStep::write(0, 0), PortStep::write(0, 1), PortStep::read(1),
      PortStep::write(0, 2), PortStep::write(0, 1), PortStep::read(1)};
  struct Case {
    int base;
    const std::vector<PortStep>* steps;
  };
  const Case cases[] = {{0x378, &conversion},   {0x278, &conversion},  {0x378, &twice_selected},
                        {0x3BC, &others},       {0x376, &conversion},  {0x378, &half},
                        {0x378, &on_and_again}, {0x378, &conversion},  {0x3BC, &twice_selected},
                        {0x378, &half},         {0x378, &on_and_again}};
  // A conversion cut in two at each of its steps, as the run-time cuts it at its calls to the
  // backend: more pieces than the bench keeps plans for.
  std::vector<std::vector<PortStep>> pieces;
  for (int times = 0; times < 3; ++times)
    for (std::size_t cut = 1; cut < conversion.size(); ++cut) {
      pieces.emplace_back(conversion.begin(),
                          conversion.begin() + static_cast<std::ptrdiff_t>(cut));
      pieces.emplace_back(conversion.begin() + static_cast<std::ptrdiff_t>(cut), conversion.end());
    }
  // Steps that change where they lie, between runs.
  std::vector<PortStep> rewritten = conversion;
  for (const char* text : {"in3=square:1000,access_us=0.5,adc=sine:5000", "adc=sine:43210",
                           "adc=sine:977,in1=adc,access_us=0", "in1=square:3000,adc=triangle:40"}) {
    const SimSettings s = settings(text);
    CountClock one_clock(300e-6), steps_clock(300e-6);
    SimBench one_by_one(s, one_clock), in_steps(s, steps_clock);
    for (int n = 0; n < 6000; ++n) {
      const Case& c = cases[(n / 3 + n / 100) % std::size(cases)];  // each a few times in a row
      const std::vector<PortStep>* steps = c.steps;
      int base = c.base;
      if (n >= 3000 && n < 5000) {
        // The pieces in turn, each run a second time (its plan made) before it comes round
        // again.
        steps = &pieces[(n - 3000) / 2 % pieces.size()];
        base = 0x378;
      } else if (n >= 5000) {
        rewritten[static_cast<std::size_t>(n % 5) * 3] = PortStep::write(0, n % 3 == 0 ? 2 : 0);
        steps = &rewritten;
        base = 0x278;
      }
      std::vector<std::uint8_t> a(steps->size(), 0xA5), b(steps->size(), 0xA5);
      // The bench's loop through Port's own, access by access.
      one_by_one.Port::run_steps(base, *steps, a);
      in_steps.run_steps(base, *steps, b);
      ASSERT_EQ(a, b) << text << " " << n;
      ASSERT_EQ(one_clock.now_s(), steps_clock.now_s()) << text << " " << n;
      ASSERT_EQ(one_clock.calls, steps_clock.calls) << text << " " << n;
      const Port::HeldRead &ha = one_by_one.held_read(), &hb = in_steps.held_read();
      ASSERT_EQ(ha.address, hb.address) << text << " " << n;
      ASSERT_EQ(ha.value, hb.value) << text << " " << n;
      ASSERT_EQ(ha.from_s, hb.from_s) << text << " " << n;
      ASSERT_EQ(ha.until_s, hb.until_s) << text << " " << n;
      for (const int port : kPortBases)
        ASSERT_EQ(one_by_one.data_register(port), in_steps.data_register(port)) << n;
      // A read between the sequences, held or not.
      ASSERT_EQ(one_by_one.read_held_or_call(0x379), in_steps.read_held_or_call(0x379)) << n;
    }
    const auto wa = one_by_one.writes(), wb = in_steps.writes();
    ASSERT_EQ(wa.size(), wb.size());
    for (std::size_t i = 0; i < wa.size(); ++i) {
      ASSERT_EQ(wa[i].address, wb[i].address) << i;
      ASSERT_EQ(wa[i].value, wb[i].value) << i;
    }
  }
}

}  // namespace
}  // namespace voltwise
