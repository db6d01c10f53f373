// How a page's clock is kept in a window or a browser: one policy for every backend, with the real
// clock and the waits given by the backend.
//
// On the bench and on a live source that keeps what arrives with its time (TimeBase::Bench,
// TimeBase::Trailing) the page's clock is its own: register accesses spend their time on it, and
// so does the page's own running as far as its accesses have not already spent that time. It is
// never let run far ahead of the real clock: once it leads by more than max_lead_s the backend
// rests until the real clock catches up or the next frame is due, so readings stay true in real
// time while the processor mostly sleeps. A page whose running takes more than its accesses spend
// (it draws more than it samples) is given its share of a frame and then rests until the next one.
// A page put aside by the system catches up by sampling on; one that fell further behind than
// max_behind_s (a hidden browser tab) has its clock jump to the real one, and the port starts its
// sampling afresh.
//
// On the real clock (TimeBase::Real) the page's clock is the real one and loops run flat out; only
// frames are shown when due.
//
// Moving pages end each pass with pace(): passes follow at kPassesPerSecond, and a key ends the
// wait for a pass once, so the pass that answers it is shown at once.
//
// Pause: on the bench the page's clock stops while paused, so afterwards the page goes on as if
// no time had passed; on a Trailing source the picture holds, and afterwards the clock joins the
// real one again and the port starts afresh; on the real clock the page simply goes on.
#pragma once

#include <cstdint>
#include <limits>

#include "common/display/quiet_polls.h"
#include "common/screen.h"
#include "port/port.h"

namespace voltwise {

// Moving pages advance at this fixed rate, one pass each time the page ends a pass with pace(),
// whatever the display's refresh rate.
inline constexpr int kPassesPerSecond = 60;

// The numbers a backend chooses; each backend states why its values differ.
struct TimeConfig {
  // The page's clock is compared with the real one after this much page time or this many calls
  // from a flat-out loop, whichever comes first (reading the real clock costs more than an access).
  double check_every_s = 500e-6;
  int check_every_calls = 64;
  // The page's clock may lead the real one by this much before the backend rests: a frame, so
  // that a page that samples flat out rests once a frame, its rest ending at the frame.
  double max_lead_s = 17e-3;
  // A rest ends this much before the real clock has caught up (timers that fire late).
  double wake_early_s = 0;
  // A page that draws more than it samples runs this long a frame, over at least busy_looks looks
  // in a row (one look alone may be the system putting a sampling page aside), then rests.
  double busy_budget_s = 50e-6;
  int busy_looks = 2;
  // Such a page is one whose running takes more than this share of the page time it spends.
  double busy_share = 0.5;
  // The most of the page's own running counted between two looks at the real clock: a longer
  // stretch was mostly the system's, and the page catches up by sampling on.
  double max_run_s = 250e-6;
  // Behind the real clock by more than this, the page's clock jumps to it.
  double max_behind_s = 1.0;
  // On a trailing source that keeps every sample (Port::keeps_every_sample) a page that rests
  // after its share of a frame keeps its clock while it is behind the real one by no more than
  // this: what it has yet to read has come and is kept, so it reads on where it stopped. Further
  // behind (a page that cannot keep up with its signal) its clock joins the real one, and the
  // source counts what it passed over as a gap.
  double max_trail_s = 0.1;
  // What a call of service() costs on the page's clock.
  double service_s = 1e-6;
  // The display's frame period (a backend may change it with set_frame_period_s).
  double frame_s = 1.0 / 60;
  // A pass is due this much before its time (a display whose frames come at their own times).
  double pass_early_s = 0;
  // When the pass is handed to the display: after the wait for its slot (evenly spaced on the
  // screen), or as soon as it is drawn (a display that shows it at its own next frame).
  enum class PassShown { AfterWait, BeforeWait } pass_shown = PassShown::AfterWait;
  // The port may spend page time itself up to the next look (held reads); otherwise without limit
  // and the run-time's service calls are the looks.
  bool spend_limited = true;
  // On the real clock an access takes its time as on the bus, spinning; otherwise it takes none.
  bool spin_on_real = true;
};

class TimeCore {
 public:
  // What the core waits for, so a backend may wait each its own way.
  enum class Wait { Rest, Pass, Idle };

  // What a backend gives: the real clock and its waits.
  class Platform {
   public:
    virtual ~Platform() = default;
    // Seconds on a monotonic real clock.
    virtual double real_s() = 0;
    // Handles events until real_s() reaches until_s (infinity: until an event), returning early
    // once something interrupts (a key, a quit, a pause).
    virtual void wait_event(double until_s, Wait why, const Screen& screen) = 0;
    // A frame: events handled, the picture shown, the system given its turn.
    virtual void show_frame(const Screen& screen) = 0;
    // Shows what was drawn and handles pending events, without giving the system a turn.
    virtual void present(const Screen& screen) = 0;
    // A key or a quit is waiting: waits end.
    virtual bool key_or_quit() = 0;
    // The backend's own next timed change (a note to take off the title), or infinity.
    virtual double next_deadline_s() { return std::numeric_limits<double>::infinity(); }
    // The pause began or ended (the title and the key bar say so).
    virtual void paused_changed(bool /*paused*/) {}
  };

  // `count` is the page's clock that ports spend on (the backend's BenchCount); `quiet_polls`
  // the backend's count of busy polls it may answer "no key" without looking. The platform is
  // first asked at use_time_base, so a backend may make the core before it is whole.
  TimeCore(const TimeConfig& config, Platform& platform, BusClock::BenchCount& count,
           QuietPolls& quiet_polls);

  const TimeConfig& config() const { return config_; }
  void set_frame_period_s(double s) { config_.frame_s = s; }

  // The clock a program's port follows, and the port told when its sampling must start afresh.
  // Told at every program start.
  void use_time_base(TimeBase base, Port* port);
  TimeBase time_base() const { return base_; }

  // The page's clock: on the real clock's axis (real_s()) less the time held by pauses.
  double page_s() { return keeps_page() ? count_.s : platform_.real_s(); }
  // The same, in seconds since local midnight.
  double now_s() { return count_.origin_s + page_s(); }
  // An access of `us` microseconds.
  void spend_us(double us);

  // The backend's entry points, called from the page's own calls.
  void idle_poll(const Screen& screen);
  void busy_poll(const Screen& screen);
  void pace(const Screen& screen);
  void service(const Screen& screen);
  void sleep_until(const Screen& screen, double now_s_then);
  // A key was taken: what the page draws in answer is shown at the next look.
  void key_taken();

  // The Pause key (or F9): a request, acted on at the page's next call into the backend.
  void toggle_pause();
  bool paused() const { return want_pause_; }
  // A key for the page ends the pause.
  void end_pause() { want_pause_ = false; }

  // Times the page's clock jumped to the real one (a page put aside too long, a pause on a
  // Trailing source).
  std::uint64_t jumps() const { return jumps_; }
  // Rests taken because the page was ahead of the real clock, or had had its share of a frame.
  std::uint64_t rests() const { return rests_; }

 private:
  bool keeps_page() const { return base_ != TimeBase::Real; }
  bool waits_end() { return platform_.key_or_quit() || want_pause_ != holding_; }
  // Waits until `until_s` on the real clock, showing the frames that fall due meanwhile.
  void wait_with_frames(double until_s, Wait why, const Screen& screen);
  // A page ahead of the real clock rests until `until_s`, or until the next frame is shown.
  void rest_ahead(double until_s, const Screen& screen);
  void frame(const Screen& screen);
  void count_running(double now);
  void resume(double now);
  void rested(double now);
  void forget_busy() {
    busy_s_ = 0;
    busy_looks_ = 0;
  }
  bool check_due();
  void advance(double s);
  void set_spend_limit();
  void checkpoint(const Screen& screen);
  // The page's clock joins the real one; the port starts afresh.
  void jump(double now);
  // Holds the page while paused.
  void hold_if_paused(const Screen& screen);

  TimeConfig config_;
  Platform& platform_;
  BusClock::BenchCount& count_;
  QuietPolls& quiet_polls_;
  TimeBase base_ = TimeBase::Real;
  Port* port_ = nullptr;

  // The page's clock is count_.s; the real clock on its axis is real_s() - held_s_, where held_s_
  // is the time it stood still while paused.
  double held_s_ = 0;
  // Where the page's clock (count_.s) and the real clock stood when its running was last counted.
  double mark_count_s_ = 0;
  double mark_real_s_ = 0;
  double next_check_count_s_ = 0;
  double busy_s_ = 0;
  int busy_looks_ = 0;
  double next_frame_s_ = 0;
  double next_pass_s_ = 0;
  // A key came before the pass's slot: the slot is the pass's that answers it, shown at once.
  bool pass_slot_kept_ = false;
  double busy_until_s_ = 0;
  bool want_pause_ = false;
  bool holding_ = false;
  std::uint64_t jumps_ = 0;
  std::uint64_t rests_ = 0;
};

}  // namespace voltwise
