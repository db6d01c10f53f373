// The run-time's timer and the backend's clock: a loop that only watches the timer rests until
// the next tick, and the backend learns which clock the port follows.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace voltwise
