// The run-time's timer and the backend's clock: a loop that only watches the timer rests until
// the next tick, and the backend learns which clock the port follows.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "port/sim.h"
#include "support/stub_backend.h"

namespace voltwise {
namespace {

using testing::StubBackend;

class PlainPort : public Port {
 public:
  std::uint8_t read(int) override { return 0; }
  void write(int, std::uint8_t) override {}
};

TEST(RuntimeTimer, ALoopThatOnlyWatchesTheTimerSleepsToTheNextTick) {
  Screen screen;
  StubBackend backend;
  PlainPort port;
  Runtime rt("ZEMOE001", screen, backend, port);
  // Read twice in a row, as a loop that has just seen a new tick does: no rest yet.
  const float start = rt.timer_seconds();
  EXPECT_EQ(rt.timer_seconds(), start);
  EXPECT_EQ(backend.sleeps, 0);
  // On this clock nothing moves by itself, so without the rest the loop would never end.
  int reads = 0;
  while (rt.timer_seconds() == start && reads < 1000) ++reads;
  EXPECT_LT(reads, 3);
  EXPECT_EQ(backend.sleeps, 1);
  EXPECT_NEAR(rt.timer_seconds() - start, 1 / 18.2, 0.004);  // a float's step at 10:00
  // Other work between the reads is no wait: the loop runs on.
  const int before = backend.sleeps;
  for (int i = 0; i < 100; ++i) {
    rt.port_read(0x379);
    rt.timer_seconds();
    rt.timer_seconds();
    screen.plot_point({1, 1}, 15);
    rt.timer_seconds();
  }
  EXPECT_EQ(backend.sleeps, before);
}

TEST(RuntimeTimer, TheBackendFollowsThePortsClock) {
  Screen screen;
  StubBackend backend;
  PlainPort device;
  Runtime on_device("ZEMOE001", screen, backend, device);
  EXPECT_EQ(backend.time_base(), TimeBase::Real);
  SimBench bench(SimSettings::defaults(), backend);
  Runtime on_bench("ZEMOE001", screen, backend, bench);
  EXPECT_EQ(backend.time_base(), TimeBase::Bench);
}

// A port and a backend that note every access and every look at the loop in one log.
struct AccessLog {
  std::vector<std::string> lines;
};
class LoggingPort : public Port {
 public:
  explicit LoggingPort(AccessLog& log) : log_(log) {}
  std::uint8_t read(int address) override {
    log_.lines.push_back("read " + std::to_string(address));
    return static_cast<std::uint8_t>(log_.lines.size());
  }
  void write(int address, std::uint8_t value) override {
    log_.lines.push_back("write " + std::to_string(address) + " " + std::to_string(value));
  }

 private:
  AccessLog& log_;
};
class LoggingBackend : public StubBackend {
 public:
  explicit LoggingBackend(AccessLog& log) : log_(log) {}
  void service(const Screen&) override { log_.lines.push_back("service"); }

 private:
  AccessLog& log_;
};

// Steps reach the port as the same calls of port_write and port_read would make them, with the
// backend given the loop at the same accesses, and the same data registers left set.
TEST(RuntimePort, StepsAreTheAccessesOneByOne) {
  const PortStep steps[] = {PortStep::write(0, 2), PortStep::write(0, 1), PortStep::read(1),
                            PortStep::write(2, 7), PortStep::read(0),     PortStep::write(0, 0),
                            PortStep::write(0, 5)};
  for (const int base : {0x378, 0x278, 0x376, 0x300}) {
    AccessLog one_by_one, in_steps;
    std::vector<int> bytes_one, bytes_steps;
    std::vector<int> set_one, set_steps;
    {
      Screen screen;
      LoggingBackend backend(one_by_one);
      LoggingPort port(one_by_one);
      Runtime rt("ZEMOE001", screen, backend, port);
      for (int n = 0; n < 300; ++n) {
        if (n % 7 == 0) rt.port_read(0x379);  // the stretches fall anywhere between two looks
        for (const PortStep& step : steps) {
          if (step.kind == PortStep::Kind::Write)
            rt.port_write(base + step.offset, step.value);
          else
            bytes_one.push_back(rt.port_read(base + step.offset));
        }
      }
      set_one = rt.data_registers_set();
    }
    {
      Screen screen;
      LoggingBackend backend(in_steps);
      LoggingPort port(in_steps);
      Runtime rt("ZEMOE001", screen, backend, port);
      for (int n = 0; n < 300; ++n) {
        if (n % 7 == 0) rt.port_read(0x379);
        std::array<std::uint8_t, std::size(steps)> bytes{};
        rt.port_steps(base, steps, bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
          if (steps[i].kind == PortStep::Kind::Read) bytes_steps.push_back(bytes[i]);
      }
      set_steps = rt.data_registers_set();
    }
    EXPECT_EQ(in_steps.lines, one_by_one.lines) << base;
    EXPECT_EQ(bytes_steps, bytes_one) << base;
    EXPECT_EQ(set_steps, set_one) << base;
  }
}

}  // namespace
}  // namespace voltwise
