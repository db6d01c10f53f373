#include "common/display/time_core.h"

#include <algorithm>

namespace voltwise {

TimeCore::TimeCore(const TimeConfig& config, Platform& platform, BusClock::BenchCount& count,
                   QuietPolls& quiet_polls)
    : config_(config), platform_(platform), count_(count), quiet_polls_(quiet_polls) {}

void TimeCore::use_time_base(TimeBase base, Port* port) {
  base_ = base;
  port_ = port;
  // A program starts with the real clock: time held by an earlier pause, or lost behind, is not
  // this program's.
  held_s_ = 0;
  if (keeps_page())
    rested(platform_.real_s());
  else
    resume(platform_.real_s());
  // On the real clock every poll looks.
  if (!keeps_page()) quiet_polls_.end();
}

void TimeCore::spend_us(double us) {
  if (keeps_page()) {
    advance(us * 1e-6);
    return;
  }
  if (!config_.spin_on_real) return;
  // On the real clock the access takes its time as on the bus.
  busy_until_s_ = std::max(busy_until_s_, platform_.real_s()) + us * 1e-6;
  while (platform_.real_s() < busy_until_s_) {
  }
}

void TimeCore::frame(const Screen& screen) {
  const double now = platform_.real_s();
  platform_.show_frame(screen);
  next_frame_s_ += config_.frame_s;
  if (next_frame_s_ <= now) next_frame_s_ = now + config_.frame_s;
}

void TimeCore::wait_with_frames(double until_s, Wait why, const Screen& screen) {
  for (double now = platform_.real_s(); !waits_end() && now < until_s; now = platform_.real_s()) {
    if (now >= next_frame_s_) {
      frame(screen);
      continue;
    }
    platform_.wait_event(std::min(until_s, next_frame_s_), why, screen);
  }
}

void TimeCore::rest_ahead(double until_s, const Screen& screen) {
  for (double now = platform_.real_s(); !waits_end() && now < until_s; now = platform_.real_s()) {
    if (now >= next_frame_s_) {
      // The page goes on from the frame with what is left of its lead: a page that samples flat
      // out wakes once a frame, not for the frame and again when the real clock catches up.
      frame(screen);
      return;
    }
    platform_.wait_event(std::min(until_s, next_frame_s_), Wait::Rest, screen);
  }
}

void TimeCore::count_running(double now) {
  // A longer stretch than max_run_s between two looks was mostly not the page's: the system had
  // put it aside for another program. Sampling goes on where it stopped and catches up.
  const double between_s = now - mark_real_s_;
  const double ran_s = std::min(between_s, config_.max_run_s);
  const double spent_s = count_.s - mark_count_s_;
  if (ran_s > spent_s) count_.s = mark_count_s_ + ran_s;
  if (ran_s <= config_.busy_share * spent_s) {
    forget_busy();
  } else if (between_s <= config_.max_run_s) {
    // Only the page's own work counts towards its share of a frame: a page put aside must not
    // then rest and lose the page time it has yet to sample.
    busy_s_ += ran_s;
    ++busy_looks_;
  }
  mark_real_s_ = now;
  mark_count_s_ = count_.s;
}

void TimeCore::resume(double now) {
  mark_real_s_ = now;
  mark_count_s_ = count_.s;
  next_check_count_s_ = count_.s + config_.check_every_s;
  // Until the next look nothing can come in: busy polls are answered at once.
  if (keeps_page() && !waits_end())
    quiet_polls_.allow(config_.check_every_calls);
  else
    quiet_polls_.end();
  set_spend_limit();
}

void TimeCore::rested(double now) {
  count_.s = std::max(count_.s, now - held_s_);
  forget_busy();
  resume(now);
}

void TimeCore::jump(double now) {
  ++jumps_;
  if (port_) port_->restart_sampling();
  rested(now);
}

void TimeCore::set_spend_limit() {
  if (!keeps_page())
    count_.limit_s = -std::numeric_limits<double>::infinity();
  else
    count_.limit_s =
        config_.spend_limited ? next_check_count_s_ : std::numeric_limits<double>::infinity();
}

bool TimeCore::check_due() {
  return !keeps_page() || !quiet_polls_.take() || count_.s >= next_check_count_s_;
}

void TimeCore::advance(double s) {
  count_.s += s;
  if (count_.s >= next_check_count_s_) quiet_polls_.end();
}

void TimeCore::checkpoint(const Screen& screen) {
  double now = platform_.real_s();
  if (!keeps_page()) {
    if (now >= next_frame_s_) frame(screen);
    return;
  }
  count_running(now);
  if (now >= next_frame_s_) {
    // Showing the picture is the backend's time, not the page's: the page's clock stands still
    // meanwhile, so sampling goes on where it stopped.
    frame(screen);
    now = platform_.real_s();
  }
  if (now - held_s_ - count_.s > config_.max_behind_s) {
    // Further behind than catching up can make good (a hidden browser tab): the clock jumps.
    jump(now);
    return;
  }
  if (count_.s - (now - held_s_) > config_.max_lead_s) {
    // The page's accesses have run ahead of the real clock: rest until it catches up, or until
    // a frame falls due or a key comes.
    ++rests_;
    rest_ahead(count_.s + held_s_ - config_.wake_early_s, screen);
    forget_busy();
    now = platform_.real_s();
  } else if (busy_s_ > config_.busy_budget_s && busy_looks_ >= config_.busy_looks) {
    // The page draws more than it samples and has had its share of this frame: it rests until
    // the next one, and on the bench its clock joins the real one.
    ++rests_;
    wait_with_frames(next_frame_s_, Wait::Rest, screen);
    if (platform_.real_s() >= next_frame_s_) frame(screen);
    now = platform_.real_s();
    if (base_ == TimeBase::Trailing && port_ && port_->keeps_every_sample() &&
        now - held_s_ - count_.s <= config_.max_trail_s) {
      // On a live source the rest's time has yet to be read, and it is kept: moving the clock
      // on would pass over edges unseen (a gate a few edges short). The page samples on from
      // where it stopped and catches up.
      forget_busy();
      resume(now);
    } else {
      rested(now);
    }
    return;
  }
  // Nothing came between: the look's own reading stands (in a browser a reading of the clock
  // is a call out of the program).
  resume(now);
}

void TimeCore::idle_poll(const Screen& screen) {
  // The page only waits for a key: show what it drew, then sleep until an event comes (or the
  // backend has something of its own to change), with no frames in between: nothing moves.
  double now = platform_.real_s();
  if (keeps_page()) count_running(now);
  if (now >= next_frame_s_) frame(screen);
  if (!waits_end()) {
    platform_.present(screen);
    platform_.wait_event(platform_.next_deadline_s(), Wait::Idle, screen);
    now = platform_.real_s();
    if (now >= next_frame_s_)
      frame(screen);
    else
      platform_.present(screen);
  }
  rested(platform_.real_s());
  hold_if_paused(screen);
}

void TimeCore::busy_poll(const Screen& screen) {
  if (!check_due()) return;
  checkpoint(screen);
  hold_if_paused(screen);
}

void TimeCore::pace(const Screen& screen) {
  double now = platform_.real_s();
  if (keeps_page()) count_running(now);
  if (pass_slot_kept_) {
    // A key ended the wait for this slot: the pass that answers it is shown as soon as it is
    // drawn, in the slot's place, and the next pass waits for the slot after.
    pass_slot_kept_ = false;
    frame(screen);
    rested(platform_.real_s());
    hold_if_paused(screen);
    return;
  }
  // Passes follow one another at the fixed rate; a pass that ran late takes its time from the
  // next one, but no debt builds up beyond that.
  const double period_s = 1.0 / kPassesPerSecond;
  next_pass_s_ += period_s;
  if (next_pass_s_ + period_s < now) next_pass_s_ = now;
  const double due_s = next_pass_s_ - config_.pass_early_s;
  if (config_.pass_shown == TimeConfig::PassShown::BeforeWait) {
    // The display shows the pass at its own next frame: at least one of those a pass.
    platform_.present(screen);
    do {
      platform_.wait_event(due_s, Wait::Pass, screen);
    } while (!waits_end() && platform_.real_s() < due_s);
  } else {
    // A key ends the wait once a slot.
    while (!waits_end() && platform_.real_s() < due_s)
      platform_.wait_event(due_s, Wait::Pass, screen);
  }
  // A key that came as the wait ended (a wake-up a little late) is answered in this slot too:
  // showing the pass drawn before it would make the answer wait for the next one.
  pass_slot_kept_ = !want_pause_ && platform_.key_or_quit();
  if (!pass_slot_kept_ && config_.pass_shown == TimeConfig::PassShown::AfterWait) frame(screen);
  now = platform_.real_s();
  // A pass that comes back much later than its slot was put aside (a hidden browser tab).
  if (keeps_page() && now - held_s_ - count_.s > config_.max_behind_s)
    jump(now);
  else
    rested(now);
  hold_if_paused(screen);
}

void TimeCore::service(const Screen& screen) {
  // A look at the timer or the screen from a flat-out loop takes its time on the page's clock.
  if (keeps_page()) advance(config_.service_s);
  if (!check_due()) return;
  checkpoint(screen);
  hold_if_paused(screen);
}

void TimeCore::sleep_until(const Screen& screen, double now_s_then) {
  const double until_s = now_s_then - count_.origin_s + (keeps_page() ? held_s_ : 0);
  const double now = platform_.real_s();
  if (keeps_page()) count_running(now);
  wait_with_frames(until_s, Wait::Rest, screen);
  rested(platform_.real_s());
  hold_if_paused(screen);
}

void TimeCore::key_taken() { next_frame_s_ = std::min(next_frame_s_, platform_.real_s()); }

void TimeCore::toggle_pause() {
  want_pause_ = !want_pause_;
  // The page's next call looks.
  quiet_polls_.end();
}

void TimeCore::hold_if_paused(const Screen& screen) {
  if (!want_pause_) return;
  holding_ = true;
  const double start_s = platform_.real_s();
  platform_.paused_changed(true);
  platform_.present(screen);
  while (want_pause_ && !platform_.key_or_quit()) {
    platform_.wait_event(platform_.next_deadline_s(), Wait::Idle, screen);
    // What woke it is shown at once, as for a page that waits for a key: a window mapped again
    // within a frame of the last one would otherwise stay blank until the pause ends.
    if (platform_.real_s() >= next_frame_s_)
      frame(screen);
    else
      platform_.present(screen);
  }
  // A key for the page ends the pause, and the page takes it.
  want_pause_ = false;
  holding_ = false;
  platform_.paused_changed(false);
  const double now = platform_.real_s();
  switch (base_) {
    case TimeBase::Bench:
      // The bench's clock stood still: the page goes on as if no time had passed.
      held_s_ += now - start_s;
      rested(now);
      break;
    case TimeBase::Trailing:
      // What arrived meanwhile is not the page's: it joins the real clock and samples afresh.
      jump(now);
      break;
    case TimeBase::Real: resume(now); break;
  }
}

}  // namespace voltwise
