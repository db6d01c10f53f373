// The time core as a decision table: pages of known habits run against a fake real clock, and
// each case checks the page's time against the real time, what the page read, and the rests.
#include "common/display/time_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace voltwise {
namespace {

// The backend's side: a real clock that moves only when the page runs or the core waits, keys
// that arrive at given real times, and counts of what the core asked for.
class FakePlatform : public TimeCore::Platform {
 public:
  double real = 0;
  std::vector<double> key_times;  // real times keys arrive, in order
  std::size_t keys_arrived = 0, keys_taken = 0;
  std::vector<double> pause_times;  // real times the Pause key is pressed
  std::size_t pauses_pressed = 0;
  TimeCore* core = nullptr;
  int frames = 0, waits = 0, idle_waits = 0, paused_changes = 0;
  // Set by a hidden browser tab: the next wait comes back this much later than asked.
  double next_wait_late_s = 0;
  // What showing a frame takes of the real clock (the browser's turn).
  double frame_cost_s = 0;

  double real_s() override { return real; }
  void wait_event(double until_s, TimeCore::Wait why, const Screen&) override {
    ++waits;
    if (why == TimeCore::Wait::Idle) ++idle_waits;
    const double event = next_event();
    double to = std::min(until_s, event);
    if (to == std::numeric_limits<double>::infinity()) to = real;  // nothing will ever come
    real = std::max(real, to) + next_wait_late_s;
    next_wait_late_s = 0;
    arrive();
  }
  void show_frame(const Screen&) override {
    ++frames;
    real += frame_cost_s;
    arrive();
  }
  void present(const Screen&) override { arrive(); }
  bool key_or_quit() override { return keys_arrived > keys_taken; }
  void paused_changed(bool) override { ++paused_changes; }

  // The page runs for `s` of real time.
  void run(double s) { real += s; }
  // Events that have come by now reach the backend (only when it looks, as a window's do).
  void arrive() {
    while (keys_arrived < key_times.size() && key_times[keys_arrived] <= real) ++keys_arrived;
    while (pauses_pressed < pause_times.size() && pause_times[pauses_pressed] <= real) {
      ++pauses_pressed;
      core->toggle_pause();
    }
  }

 private:
  double next_event() const {
    double t = std::numeric_limits<double>::infinity();
    if (keys_arrived < key_times.size()) t = std::min(t, key_times[keys_arrived]);
    if (pauses_pressed < pause_times.size()) t = std::min(t, pause_times[pauses_pressed]);
    return t;
  }
};

// A port that counts its restarts.
class CountingPort : public Port {
 public:
  std::uint8_t read(int) override { return 0; }
  void write(int, std::uint8_t) override {}
  void restart_sampling() override { ++restarts; }
  bool keeps_every_sample() const override { return keeps; }
  int restarts = 0;
  bool keeps = true;
};

struct Bench {
  explicit Bench(TimeBase base = TimeBase::Bench, TimeConfig config = {})
      : core(config, platform, count, quiet_polls) {
    platform.core = &core;
    count.origin_s = 36000;
    core.use_time_base(base, &port);
  }
  FakePlatform platform;
  BusClock::BenchCount count;
  QuietPolls quiet_polls;
  CountingPort port;
  TimeCore core;
  Screen screen;

  // A sampling loop as the run-time drives one: `reads` accesses of `access_us` each, the page's
  // own running `run_us` per read, a busy poll every read and a service every 256.
  // Returns the edges of a `hz` square wave on the page's clock that the loop saw (`go_on`: since
  // the last read of the previous call).
  long sample(long reads, double access_us, double run_us, double hz = 100, bool go_on = false) {
    long edges = 0;
    int level = go_on ? last_level : -1;
    for (long i = 0; i < reads; ++i) {
      platform.run(run_us * 1e-6);
      core.spend_us(access_us);
      if (i > 0 || go_on) longest_step_s = std::max(longest_step_s, core.page_s() - last_read_s);
      last_read_s = core.page_s();
      const int now_level = std::fmod(core.page_s() * hz, 1.0) < 0.5 ? 1 : 0;
      if (level >= 0 && now_level != level) ++edges;
      level = last_level = now_level;
      if (!quiet_polls.take()) core.busy_poll(screen);
      if (i % 256 == 255) core.service(screen);
    }
    return edges;
  }
  // The page's clock less the real one.
  double lead_s() { return core.page_s() - platform.real; }
  // A page that samples keeps its clock from none to a frame ahead of the real one.
  bool leads_within_a_frame() {
    return lead_s() >= -1e-3 && lead_s() <= core.config().max_lead_s + 1e-3;
  }
  // The most the page's clock moved between one read and the next (reads, rests and frames
  // between them): what the page passed over unread.
  double longest_step_s = 0;
  double last_read_s = 0;
  int last_level = -1;
};

// A page that samples flat out at 1 us a read (its own running 0.05 us): its clock keeps with
// the real one, and a 100 Hz square shows 200 edges a second. It leads by up to a frame and rests
// once a frame, each rest ending at the frame it shows: one wake-up a frame, not one for the frame
// and another when the real clock has caught up.
TEST(TimeCore, ASamplingPageKeepsRealTimeAndRestsOnceAFrame) {
  Bench b;
  const long edges = b.sample(1'000'000, 1.0, 0.05);
  EXPECT_NEAR(b.platform.real, 1.0, 0.02);
  EXPECT_TRUE(b.leads_within_a_frame()) << b.lead_s();
  EXPECT_NEAR(edges, 200, 1);
  EXPECT_NEAR(b.platform.frames, 60, 2);
  EXPECT_NEAR(static_cast<double>(b.core.rests()), 60, 3);
  EXPECT_LE(b.platform.waits, 62);
  EXPECT_EQ(b.core.jumps(), 0u);
}

// A page whose running takes more than its accesses spend (it draws more than it samples): it
// runs its share of each frame and then rests until the next, its clock with the real one.
TEST(TimeCore, APageThatDrawsMoreThanItSamplesRestsEachFrame) {
  Bench b;
  b.sample(100'000, 1.0, 3.0);  // 0.3 s of drawing, three times what the reads spend
  const double real = b.platform.real;
  EXPECT_GT(real, 0.4);
  EXPECT_NEAR(b.lead_s(), 0, 0.001);
  // Once a frame, give or take: the page's running between rests is small.
  EXPECT_GE(b.core.rests(), static_cast<std::uint64_t>(real * 60 * 0.5));
  EXPECT_GT(b.platform.frames, static_cast<int>(real * 60 * 0.8));
}

// Put aside by the system: 5 ms is caught up by sampling on (nothing lost); 2 s is more than
// catching up can make good, so the clock joins the real one and the port starts afresh.
TEST(TimeCore, APagePutAsideCatchesUpOrJumps) {
  struct Case {
    double aside_s;
    std::uint64_t jumps;
  };
  for (const Case c : {Case{5e-3, 0}, Case{2.0, 1}}) {
    Bench b;
    b.sample(100'000, 1.0, 0.05);
    const double page_before = b.core.page_s();
    b.platform.run(c.aside_s);
    const long edges = b.sample(200'000, 1.0, 0.05);
    EXPECT_EQ(b.core.jumps(), c.jumps) << c.aside_s;
    EXPECT_EQ(b.port.restarts, static_cast<int>(c.jumps)) << c.aside_s;
    EXPECT_TRUE(b.leads_within_a_frame()) << c.aside_s << ": " << b.lead_s();
    if (c.jumps == 0) {
      // Every access of the page's 0.2 s was sampled: 40 edges, none skipped.
      EXPECT_NEAR(b.core.page_s() - page_before, 0.2, 0.005);
      EXPECT_NEAR(edges, 40, 1);
    }
  }
}

// In the browser each frame takes the browser's turn off the real clock, so a page that samples
// is a little behind the real one when a stretch of drawing has had its share of a frame and it
// rests. On the bench its clock joins the real one after the rest. On a live source that keeps
// every sample it must not: the rest's time has come and is kept, and moving on would pass over
// edges unseen (a gate a few edges short), so the page reads on where it stopped and catches up
// by sampling. A page that cannot keep up (it draws three times what it samples) joins the real
// clock once it trails by max_trail_s, and never jumps. A live source that keeps no samples (a
// board's reports) has the page's clock join the real one, as on the bench.
TEST(TimeCore, ABusyPageOnALiveSourceReadsOnAfterItsRest) {
  struct Case {
    TimeBase base;
    bool keeps_samples;
    double drawing_run_us, sampling_run_us;
    bool reads_every_sample;
  };
  TimeConfig browser;
  browser.max_lead_s = 17e-3;
  browser.wake_early_s = 4e-3;
  browser.busy_budget_s = 300e-6;
  for (const Case c : {Case{TimeBase::Trailing, true, 0.7, 0.05, true},
                       Case{TimeBase::Bench, false, 0.7, 0.05, false},
                       Case{TimeBase::Trailing, false, 0.7, 0.05, false},
                       Case{TimeBase::Trailing, true, 3.0, 3.0, false}}) {
    const std::string name = std::string(c.base == TimeBase::Bench ? "bench" : "live") +
                             (c.keeps_samples ? " keeping samples" : "") + ", drawing " +
                             std::to_string(c.drawing_run_us) + " us a read";
    Bench b(c.base, browser);
    b.port.keeps = c.keeps_samples;
    b.core.use_time_base(c.base, &b.port);
    b.platform.frame_cost_s = 4e-3;
    const double page_before = b.core.page_s();
    long edges = 0;
    // Each round a stretch of drawing long enough for a rest, then sampling: 0.6 s in all.
    for (int round = 0; round < 20; ++round) {
      edges += b.sample(600, 1.0, c.drawing_run_us, 1000, round > 0);
      edges += b.sample(30'000, 1.0, c.sampling_run_us, 1000, true);
    }
    const double page_s = b.core.page_s() - page_before;
    EXPECT_GE(b.core.rests(), 20u) << name;
    EXPECT_EQ(b.core.jumps(), 0u) << name;
    EXPECT_GE(b.lead_s(), -browser.max_trail_s - 0.02) << name;
    if (c.reads_every_sample) {
      EXPECT_LE(b.longest_step_s, 300e-6) << name;
      EXPECT_NEAR(edges, 2000 * page_s, 2) << name;
    } else {
      EXPECT_GT(b.longest_step_s, 1e-3) << name;
    }
  }
}

// A moving page keeps 60 passes a second; a key during a pass wait ends it, the pass that
// answers is shown at once, and the next pass keeps the fixed rate.
TEST(TimeCore, PassesKeepTheirRateAndAKeyEndsAWaitOnce) {
  Bench b;
  for (int i = 0; i < 60; ++i) {
    b.platform.run(1e-3);
    b.core.pace(b.screen);
  }
  EXPECT_NEAR(b.platform.real, 1.0, 1.0 / 60);
  const int frames = b.platform.frames;
  b.platform.key_times = {b.platform.real + 5e-3};
  b.platform.run(1e-3);
  b.core.pace(b.screen);  // the key ends this wait after 5 ms
  EXPECT_NEAR(b.platform.real, b.platform.key_times[0], 1e-9);
  EXPECT_EQ(b.platform.frames, frames);  // the slot is kept for the answer
  b.platform.keys_taken = 1;
  b.core.key_taken();
  const double answered = b.platform.real;
  b.platform.run(1e-3);
  b.core.pace(b.screen);  // the answer: shown at once, no wait
  EXPECT_EQ(b.platform.frames, frames + 1);
  EXPECT_NEAR(b.platform.real, answered + 1e-3, 1e-9);
  for (int i = 0; i < 60; ++i) {
    b.platform.run(1e-3);
    b.core.pace(b.screen);
  }
  EXPECT_NEAR(b.platform.real, 2.0 + 1.0 / 60, 2.0 / 60);
  EXPECT_EQ(b.core.rests(), 0u);
}

// A key that comes just as a pass wait ends, with the wake-up a little late, is answered in
// that slot as well, not a whole pass later.
TEST(TimeCore, AKeyAsAPassWaitEndsIsAnsweredAtOnce) {
  Bench b;
  for (int i = 0; i < 60; ++i) {
    b.platform.run(1e-3);
    b.core.pace(b.screen);
  }
  const int frames = b.platform.frames;
  b.platform.key_times = {b.platform.real + 1.0 / 60 + 0.1e-3};
  b.platform.next_wait_late_s = 0.3e-3;
  b.platform.run(1e-3);
  b.core.pace(b.screen);
  ASSERT_TRUE(b.platform.key_or_quit());
  EXPECT_EQ(b.platform.frames, frames);  // the pass drawn before the key is not shown
  b.platform.keys_taken = 1;
  b.core.key_taken();
  const double answered = b.platform.real;
  b.platform.run(1e-3);
  b.core.pace(b.screen);
  EXPECT_EQ(b.platform.frames, frames + 1);
  EXPECT_NEAR(b.platform.real, answered + 1e-3, 1e-9);
}

// A page that only waits for a key sleeps until one comes: one wait, no frames in between.
TEST(TimeCore, APageWaitingForAKeySleepsUntilItComes) {
  Bench b;
  b.platform.key_times = {30.0};
  b.core.idle_poll(b.screen);
  EXPECT_EQ(b.platform.idle_waits, 1);
  EXPECT_EQ(b.platform.real, 30.0);
  EXPECT_LE(b.platform.frames, 2);
  EXPECT_NEAR(b.lead_s(), 0, 1e-9);
}

// From the bench to a live source that trails and back: both keep the page's clock (it spends
// and rests alike); the real clock's port samples flat out and never rests; back on the bench
// the clock starts from the real one.
TEST(TimeCore, SwitchingBetweenClocks) {
  struct Case {
    TimeBase base;
    bool rests;
  };
  // The fake real clock moves only when told: an access on the real clock spins none.
  TimeConfig config;
  config.spin_on_real = false;
  for (const Case c : {Case{TimeBase::Trailing, true}, Case{TimeBase::Real, false}}) {
    Bench b(TimeBase::Bench, config);
    b.sample(100'000, 1.0, 0.05);
    b.core.use_time_base(c.base, &b.port);
    const std::uint64_t rests = b.core.rests();
    b.sample(100'000, 1.0, 0.05);
    EXPECT_EQ(b.core.rests() > rests, c.rests);
    if (c.base == TimeBase::Real) {
      EXPECT_EQ(b.count.limit_s, -std::numeric_limits<double>::infinity());
    }
    if (c.base == TimeBase::Real) b.platform.run(3.0);  // on the real clock time passes by itself
    b.core.use_time_base(TimeBase::Bench, &b.port);
    EXPECT_TRUE(b.leads_within_a_frame()) << b.lead_s();
    const long edges = b.sample(100'000, 1.0, 0.05);
    EXPECT_NEAR(edges, 20, 1);
    EXPECT_EQ(b.core.jumps(), 0u);
  }
}

// A hidden browser tab: the pass wait comes back 10 minutes late. The clock jumps to the real
// one once, and the port is told to start afresh.
TEST(TimeCore, AHiddenTabResumedAfterTenMinutesJumpsOnce) {
  TimeConfig browser;
  browser.pass_shown = TimeConfig::PassShown::BeforeWait;
  browser.pass_early_s = 4e-3;
  browser.max_lead_s = 17e-3;
  Bench b(TimeBase::Trailing, browser);
  for (int i = 0; i < 10; ++i) b.core.pace(b.screen);
  b.platform.next_wait_late_s = 600;
  b.core.pace(b.screen);
  EXPECT_EQ(b.core.jumps(), 1u);
  EXPECT_EQ(b.port.restarts, 1);
  EXPECT_NEAR(b.lead_s(), 0, 1e-9);
  const long edges = b.sample(100'000, 1.0, 0.05);
  EXPECT_NEAR(edges, 20, 1);
  EXPECT_EQ(b.core.jumps(), 1u);
}

// Pause on the bench: the page's clock stands still, so the page goes on as if no time had
// passed (the same edges in the same page time); on a Trailing source the clock joins the real
// one and the port starts afresh. Pressed twice before the page looks, nothing happens.
TEST(TimeCore, APauseStopsTheBenchAndRestartsATrailingSource) {
  for (const TimeBase base : {TimeBase::Bench, TimeBase::Trailing}) {
    Bench b(base);
    b.sample(100'000, 1.0, 0.05);
    const double page = b.core.page_s(), real_before = b.platform.real;
    b.platform.pause_times = {b.platform.real, b.platform.real + 60};
    b.platform.arrive();
    EXPECT_TRUE(b.core.paused());
    b.core.busy_poll(b.screen);  // held here for a minute
    EXPECT_FALSE(b.core.paused());
    EXPECT_EQ(b.platform.paused_changes, 2);
    EXPECT_GE(b.platform.real - real_before, 60);
    if (base == TimeBase::Bench) {
      EXPECT_NEAR(b.core.page_s(), page, 1e-3);
      EXPECT_EQ(b.port.restarts, 0);
    } else {
      EXPECT_NEAR(b.lead_s(), 0, 1e-9);
      EXPECT_EQ(b.port.restarts, 1);
    }
    const double real = b.platform.real;
    const long edges = b.sample(100'000, 1.0, 0.05);
    EXPECT_NEAR(edges, 20, 1);
    EXPECT_NEAR(b.platform.real - real, 0.1, b.core.config().max_lead_s + 2e-3);
  }
  Bench twice;
  twice.platform.pause_times = {0, 0};
  twice.platform.arrive();
  twice.core.busy_poll(twice.screen);
  EXPECT_EQ(twice.platform.paused_changes, 0);
}

// A key while paused ends the pause and is the page's: taken once.
TEST(TimeCore, AKeyEndsThePauseAndReachesThePage) {
  Bench b;
  b.platform.pause_times = {0};
  b.platform.key_times = {5};
  b.platform.arrive();
  b.core.idle_poll(b.screen);
  EXPECT_FALSE(b.core.paused());
  EXPECT_EQ(b.platform.real, 5);
  EXPECT_TRUE(b.platform.key_or_quit());
  EXPECT_NEAR(b.core.page_s(), 0, 1e-9);
}

}  // namespace
}  // namespace voltwise
