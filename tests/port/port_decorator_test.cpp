// A port in front of another (the headless runner's recording port) answers as the port itself
// does: the same bytes, the same time spent, the same held reads, the same clock and events.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/headless/recording_port.h"
#include "port/sim.h"

namespace voltwise {
namespace {

// Keeps the bench's time where a port may spend it itself and wants to be told every 300 us of
// it, as the window does.
class CountClock : public BusClock {
 public:
  CountClock() {
    bench_count_.origin_s = 36000;
    bench_count_.limit_s = kEveryS;
  }
  double now_s() override { return bench_count_.now_s(); }
  void spend_us(double us) override {
    ++calls;
    bench_count_.s += us * 1e-6;
    if (bench_count_.s >= bench_count_.limit_s) bench_count_.limit_s = bench_count_.s + kEveryS;
  }
  static constexpr double kEveryS = 300e-6;
  int calls = 0;
};

TEST(RecordingPort, ReadsTimesAndHeldReadsAreThoseOfThePortItself) {
  SimSettings s = SimSettings::defaults();
  ASSERT_TRUE(s.apply("in0=square:100,in3=square:1000,access_us=0.5").ok());
  CountClock plain_clock, recorded_clock;
  SimBench plain(s, plain_clock), bench(s, recorded_clock);
  std::vector<std::pair<int, int>> writes;
  RecordingPort recorded(bench, nullptr, writes, 3);
  EXPECT_EQ(recorded.time_base(), plain.time_base());

  for (int i = 0; i < 50000; ++i) {
    if (i % 777 == 0) {
      plain.write(0x378, static_cast<std::uint8_t>(i % 4));
      recorded.write(0x378, static_cast<std::uint8_t>(i % 4));
    }
    ASSERT_EQ(plain.read_held_or_call(0x379), recorded.read_held_or_call(0x379)) << i;
    ASSERT_EQ(plain_clock.now_s(), recorded_clock.now_s()) << i;
    const Port::HeldRead &a = plain.held_read(), &b = recorded.held_read();
    ASSERT_EQ(a.address, b.address) << i;
    ASSERT_EQ(a.value, b.value) << i;
    ASSERT_EQ(a.until_s, b.until_s) << i;
  }
  // Held reads answered in front of the bench spare the clock's calls as they do on the bench.
  EXPECT_EQ(plain_clock.calls, recorded_clock.calls);
  EXPECT_LT(recorded_clock.calls, 50000 / 20);
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{0x378, 0}, {0x378, 1}, {0x378, 2}}));
}

// A live source's clock and events reach it through the port in front.
class LivePort : public Port {
 public:
  std::uint8_t read(int address) override { return static_cast<std::uint8_t>(address); }
  void write(int address, std::uint8_t value) override {
    events.push_back("write " + std::to_string(address) + " " + std::to_string(value));
  }
  void page_ended() override { events.emplace_back("page ended"); }
  TimeBase time_base() const override { return TimeBase::Trailing; }
  void restart_sampling() override {
    events.emplace_back("restart");
    ++gaps_;
  }
  std::uint64_t gaps() const override { return gaps_; }
  std::vector<std::string> events;

 private:
  std::uint64_t gaps_ = 0;
};

TEST(RecordingPort, PassesTheClockAndEveryEventOn) {
  LivePort live;
  std::vector<std::pair<int, int>> writes;
  RecordingPort port(live, nullptr, writes, 10);
  EXPECT_EQ(port.time_base(), TimeBase::Trailing);
  EXPECT_EQ(port.read(0x379), 0x79);
  port.write(0x378, 5);
  port.restart_sampling();
  port.restart_sampling();
  port.page_ended();
  EXPECT_EQ(port.gaps(), 2u);
  EXPECT_EQ(live.events,
            (std::vector<std::string>{"write 888 5", "restart", "restart", "page ended"}));
}

}  // namespace
}  // namespace voltwise
