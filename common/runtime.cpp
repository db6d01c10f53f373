#include "common/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/host_keys.h"
#include "common/session.h"
#include "port/ppdev.h"

namespace voltwise {

namespace {
constexpr double kTicksPerSecond = 18.2;
constexpr double kSecondsPerDay = 86400.0;
// The timer read this many times more on the same tick, with nothing else done in between, is a
// loop waiting for the next tick.
constexpr int kSpinRereads = 2;
// A clock reading brought into one day (the backends' clocks run on past midnight).
double seconds_of_day(double t_s) {
  if (t_s >= 0 && t_s < kSecondsPerDay) return t_s;
  t_s = std::fmod(t_s, kSecondsPerDay);
  return t_s < 0 ? t_s + kSecondsPerDay : t_s;
}

}  // namespace

Runtime::Runtime(std::string_view program, Screen& scr, Backend& backend, Port& port,
                 SuiteSession* session)
    : screen(scr), program_(program), session_(session), backend_(backend), port_(port) {
  files_.keep_in(session);
  backend_.use_port(port_);
}

Key Runtime::poll_key_now() {
  const bool idle = activity_ == seen_activity_ && screen.generation() == seen_generation_;
  Key key;
  if (session_ != nullptr && !page_.title.empty() && page_.title == session_->opened_title()) {
    // A lesson's keys, as if typed, once its page shows.
    if (auto lesson = session_->take_lesson_key()) key = *lesson;
  }
  if (!key) key = backend_.poll_key(screen, idle);
  seen_activity_ = activity_;
  seen_generation_ = screen.generation();
  if (session_ != nullptr && session_->stays() && page_.title == session_->opened_title() &&
      is_leave_key(key)) {
    // A lesson that stays on its page: M and Escape open the page afresh instead of leaving.
    session_->restart();
    switch_program(kPagesOpenFrom);
  }
  if (is_host_key(key)) {
    answer_host_key(key);
    return {};
  }
  return key;
}

void Runtime::show_page(const PageKeys& page) {
  page_ = page;
  if (session_ != nullptr) session_->note_shown(page.title);
  backend_.show_page(page);
  backend_.measured_data().clear();
  page_start_s_ = backend_.now_s();
}

void Runtime::set_entries(std::span<const PixelRect> entries) {
  entries_.assign(entries.begin(), entries.end());
  backend_.set_entries(entries);
}

void Runtime::answer_host_key(Key key) {
  if (key == host_keys::kHelp) {
    show_help();
  } else if (key == host_keys::kRead) {
    backend_.announce(page_reading(screen, page_));
  } else if (key == host_keys::kSaveData) {
    const MeasuredData& data = backend_.measured_data();
    backend_.save_data(page_name(page_.title), data.measuring() ? data.csv() : std::string());
  }
}

void Runtime::show_help() {
  // The page as it stands goes back exactly as it was; the copy is large, so not on the stack.
  const auto saved = std::make_unique<Screen>(screen);
  draw_help(screen, page_);
  // A tap anywhere on the picture closes it too.
  const PixelRect whole{0, 0, kScreenWidth, kScreenHeight};
  backend_.set_entries(std::span(&whole, 1));
  backend_.announce("Help. " + std::string(page_.about) + " " +
                    page_reading(screen, PageKeys{page_.title, page_.keys, page_.about}) +
                    " Press any key to go back to the page.");
  while (!backend_.poll_key(screen, true)) {
  }
  screen.restore(*saved);
  backend_.set_entries(entries_);
}

Key Runtime::wait_key() {
  for (;;) {
    if (const Key key = poll_key()) return key;
  }
}

float Runtime::timer_seconds() {
  backend_.service(screen);
  double now_s = backend_.now_s();
  double tick = std::floor(now_s * kTicksPerSecond);
  const bool nothing_since = tick == timer_tick_ && activity_ == timer_activity_ &&
                             screen.generation() == timer_generation_;
  timer_rereads_ = nothing_since ? timer_rereads_ + 1 : 0;
  if (timer_rereads_ >= kSpinRereads) {
    // Nothing but the timer, again and again on the same tick: the page waits for the next one.
    // A microsecond past it, so that the tick has surely turned.
    backend_.sleep_until_s(screen, (tick + 1) / kTicksPerSecond + 1e-6);
    now_s = backend_.now_s();
    tick = std::floor(now_s * kTicksPerSecond);
    timer_rereads_ = 0;
  }
  note_activity();
  timer_activity_ = activity_;
  timer_generation_ = screen.generation();
  // A day is a whole number of ticks, so the time of day the timer shows follows from the tick
  // alone: it is worked out once a tick.
  if (tick != timer_tick_)
    timer_value_ =
        static_cast<float>(std::floor(seconds_of_day(now_s) * kTicksPerSecond) / kTicksPerSecond);
  timer_tick_ = tick;
  return timer_value_;
}

std::string Runtime::clock_text() {
  note_activity();
  const int s = static_cast<int>(seconds_of_day(backend_.now_s()));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return buf;
}

void Runtime::pace() {
  note_activity();
  backend_.pace(screen);
}

void Runtime::port_steps(int base, std::span<const PortStep> steps, std::span<std::uint8_t> bytes) {
  if (steps.empty()) return;
  // The one data register the steps may reach (the ports lie further apart than a port's eight
  // registers): only the last byte written to it counts.
  int data = -1;
  for (int i = 0; i < 3; ++i)
    if (kPortBases[i] - base >= 0 && kPortBases[i] - base <= 7) data = i;
  const auto note_written = [&](std::span<const PortStep> part) {
    if (data < 0) return;
    const auto offset = static_cast<std::uint8_t>(kPortBases[data] - base);
    for (std::size_t n = part.size(); n-- > 0;)
      if (part[n].kind == PortStep::Kind::Write && part[n].offset == offset) {
        if (part[n].value != 0)
          data_set_ |= 1u << data;
        else
          data_set_ &= ~(1u << data);
        break;
      }
  };
  // The backend is given the loop at the same accesses as port_read and port_write give it: the
  // steps go to the port in stretches between those calls. Most sequences fit before the next.
  if (steps.size() < kServiceEvery - service_countdown_ % kServiceEvery) {
    service_countdown_ += static_cast<std::uint32_t>(steps.size());
    note_written(steps);
    activity_ += steps.size();
    port_.run_steps(base, steps, bytes);
    return;
  }
  std::size_t done = 0;
  while (done < steps.size()) {
    const std::size_t left = steps.size() - done;
    std::size_t stretch = 0;
    if ((service_countdown_ + 1) % kServiceEvery == 0) {
      // The next access is the one the backend is given the loop before.
      ++service_countdown_;
      backend_.service(screen);
      stretch = std::min<std::size_t>(left, kServiceEvery);
      service_countdown_ += static_cast<std::uint32_t>(stretch - 1);
    } else {
      stretch = std::min<std::size_t>(left, kServiceEvery - 1 - service_countdown_ % kServiceEvery);
      service_countdown_ += static_cast<std::uint32_t>(stretch);
    }
    const auto part = steps.subspan(done, stretch);
    note_written(part);
    activity_ += stretch;
    port_.run_steps(base, part, bytes.subspan(done, stretch));
    done += stretch;
  }
}

std::vector<int> Runtime::data_registers_set() const {
  std::vector<int> out;
  for (int i = 0; i < 3; ++i)
    if (data_set_ & (1u << i)) out.push_back(kPortBases[i]);
  return out;
}

void Runtime::switch_program(std::string_view name, std::string_view topic) {
  files_.abandon();
  throw SwitchProgram{std::string(name), std::string(topic)};
}

void Runtime::end_program() {
  files_.abandon();
  throw EndProgram{};
}

void Runtime::fail(std::string message) {
  files_.abandon();
  throw ProgramFailure{std::move(message)};
}

}  // namespace voltwise
