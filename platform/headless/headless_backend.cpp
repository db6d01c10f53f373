#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <thread>

#include "common/display/local_time.h"
#include "common/display/output_file.h"
#include "common/display/quit_signals.h"
#include "common/program.h"

namespace voltwise {

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> steps, double start_s,
                                 std::function<void(const Screen&, const std::string&)> take_shot)
    : steps_(std::move(steps)), start_s_(start_s), take_shot_(std::move(take_shot)) {}

void HeadlessBackend::use_real_clock() {
  real_clock_ = true;
  real_start_ = std::chrono::steady_clock::now();
  busy_until_ = real_start_;
  real_start_local_s_ = local_seconds_since_midnight();
  start_s_ = real_start_local_s_;
  elapsed_us_ = 0;
}

void HeadlessBackend::sync_real_elapsed() {
  elapsed_us_ = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - real_start_)
                    .count();
}

namespace {
// A signal ends the run as closing the window does.
void check_quit_signal() {
  if (quit_signal() != 0) throw QuitRequested{};
}
}  // namespace

Key HeadlessBackend::poll_key(const Screen& screen, bool /*idle*/) {
  check_quit_signal();
  ++polls_;
  elapsed_us_ += kPollUs;
  if (watch_frames_) watch_frames_(screen, elapsed_us_);
  for (;;) {
    if (wait_until_us_ > elapsed_us_) {
      // {WAIT s}: no key until the run's clock has reached the end of the wait.
      if (real_clock_) {
        std::this_thread::sleep_for(std::chrono::microseconds(kPollUs));
        sync_real_elapsed();
      }
      return {};
    }
    if (idle_left_ > 0) {
      --idle_left_;
      if (real_clock_) {
        std::this_thread::sleep_for(std::chrono::microseconds(kPollUs));
        sync_real_elapsed();
      }
      return {};
    }
    if (next_ >= steps_.size()) throw ScriptEnded{};
    const ScriptStep& step = steps_[next_++];
    switch (step.kind) {
      case ScriptStep::Kind::Key:
        if (step.key.is_pointer() && entries_ == 0) break;
        paused_ = false;  // a key for the page ends the pause
        return step.key;
      case ScriptStep::Kind::Idle:
        // While paused the page does not run: the wait passes without it.
        if (!paused_) idle_left_ = step.count;
        break;
      case ScriptStep::Kind::Wait:
        if (!paused_) wait_until_us_ = elapsed_us_ + step.count;
        break;
      case ScriptStep::Kind::Pause: paused_ = step.count < 0 ? !paused_ : step.count == 1; break;
      case ScriptStep::Kind::Shot:
        if (take_shot_) take_shot_(screen, step.path);
        break;
      case ScriptStep::Kind::Text:
        if (take_text_) take_text_(screen, step.path);
        break;
    }
  }
}

bool HeadlessBackend::key_waiting() {
  if (idle_left_ > 0 || wait_until_us_ > elapsed_us_) return false;
  // The next poll's key, if it comes straight away: pointer keys that no list takes are passed
  // over as poll_key passes them; a shot or an idle step comes first.
  for (std::size_t i = next_; i < steps_.size(); ++i) {
    const ScriptStep& step = steps_[i];
    if (step.kind != ScriptStep::Kind::Key) return false;
    if (!(step.key.is_pointer() && entries_ == 0)) return true;
  }
  return false;
}

void HeadlessBackend::sleep_until_s(const Screen& screen, double t_s) {
  check_quit_signal();
  const auto until_us = static_cast<std::int64_t>(std::ceil((t_s - start_s_) * 1e6));
  if (real_clock_) {
    // The wait is on the wall clock, at most a second at a time (the caller asks again).
    sync_real_elapsed();
    const auto wait_us = std::clamp<std::int64_t>(until_us - elapsed_us_, 0, 1'000'000);
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    sync_real_elapsed();
  } else if (until_us > elapsed_us_) {
    elapsed_us_ = until_us;
  }
  if (watch_frames_) watch_frames_(screen, elapsed_us_);
}

void HeadlessBackend::pace(const Screen& screen) {
  check_quit_signal();
  if (real_clock_) {
    sync_real_elapsed();
    const auto next = std::chrono::microseconds((elapsed_us_ / kFrameUs + 1) * kFrameUs);
    std::this_thread::sleep_until(real_start_ + next);
    sync_real_elapsed();
  } else {
    elapsed_us_ = (elapsed_us_ / kFrameUs + 1) * kFrameUs;
  }
  if (watch_frames_) watch_frames_(screen, elapsed_us_);
}

void HeadlessBackend::service(const Screen& screen) {
  check_quit_signal();
  if (!real_clock_) elapsed_us_ += kServiceUs;
  if (watch_frames_) watch_frames_(screen, elapsed_us_);
}

double HeadlessBackend::now_s() {
  if (real_clock_) sync_real_elapsed();
  return start_s_ + static_cast<double>(elapsed_us_) / 1e6;
}

void HeadlessBackend::spend_us(double us) {
  if (real_clock_) {
    // The access takes its time on the wall clock, as on the real bus.
    const auto now = std::chrono::steady_clock::now();
    if (busy_until_ < now) busy_until_ = now;
    busy_until_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::micro>(us));
    while (std::chrono::steady_clock::now() < busy_until_) {
    }
    return;
  }
  // Whole microseconds are added to the clock; fractions are carried so that, say, 0.25 us a
  // access adds up exactly.
  fraction_us_ += us;
  const double whole = std::floor(fraction_us_);
  elapsed_us_ += static_cast<std::int64_t>(whole);
  fraction_us_ -= whole;
}

void HeadlessBackend::show_page(const PageKeys& page) {
  if (keep_measured_ && measured_data().measuring()) left_csv_ = measured_data().csv();
  page_ = page;
  page_titles_.emplace_back(page.title);
  if (watch_pages_) watch_pages_();
  page_keys_.assign(page.keys.begin(), page.keys.end());
}

std::string HeadlessBackend::measured_csv() const {
  return measured_data_.measuring() ? measured_data_.csv() : left_csv_;
}

// {F8}: as the window does, but into the run's folder, named by the run's clock.
void HeadlessBackend::save_data(std::string_view page, const std::string& csv) {
  if (csv.empty()) return;
  const int s = static_cast<int>(std::fmod(now_s(), 86400.0));
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", s / 3600, (s / 60) % 60, s % 60);
  std::string name = "voltwise-" + std::string(page) + "-" + stamp;
  for (int n = 2;
       std::find(data_files_.begin(), data_files_.end(), name + ".csv") != data_files_.end(); ++n)
    name = "voltwise-" + std::string(page) + "-" + stamp + "-" + std::to_string(n);
  name += ".csv";
  if (auto written = write_text_file(name, csv, "the measured data"); !written) {
    if (data_error_.empty()) data_error_ = written.error();
    return;
  }
  data_files_.push_back(name);
}

void HeadlessBackend::set_entries(std::span<const PixelRect> entries) { entries_ = entries.size(); }

std::optional<double> parse_time_of_day(const std::string& text) {
  // hh:mm:ss, two digits each (a leading digit may be left out).
  int parts[3] = {0, 0, 0};
  const char* p = text.data();
  const char* const end = p + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && (p == end || *p++ != ':')) return std::nullopt;
    const char* start = p;
    const auto [next, ec] = std::from_chars(p, std::min(end, p + 2), parts[i]);
    if (ec != std::errc{} || next == start || *start == '-' || *start == '+') return std::nullopt;
    p = next;
  }
  if (p != end) return std::nullopt;
  const int h = parts[0], m = parts[1], s = parts[2];
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s;
}

}  // namespace voltwise
