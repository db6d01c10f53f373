#include "platform/sdl/sdl_backend.h"

#include <cmath>
#include <limits>
#include <optional>

#include "common/display/local_time.h"
#include "common/display/quit_signals.h"
#include "common/program.h"
#include "platform/sdl/data_file.h"
#include "platform/sdl/screenshot.h"

namespace voltwise {

namespace {

// Waits here are cheap and the backend shows frames itself, so the core's own numbers hold: an
// access on a real port spins its time as on the bus, passes are shown at their slots, and a page
// that samples flat out leads the real clock by up to a frame and rests once a frame.
TimeConfig time_config() { return {}; }

}  // namespace

Result<std::unique_ptr<SdlBackend>> SdlBackend::open(const std::string& title) {
  auto window = SdlWindow::open(title);
  if (!window) return window.error_value();
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(*window)));
}

SdlBackend::SdlBackend(std::unique_ptr<SdlWindow> window)
    : PacedBackend(time_config()), window_(std::move(window)) {
  start_steady_ = Clock::now();
  bench_count_.origin_s = local_seconds_since_midnight();
  update_frame_period();
}

void SdlBackend::update_frame_period() { time_.set_frame_period_s(1.0 / window_->refresh_hz()); }

void SdlBackend::handle(const SDL_Event& event, const Screen& screen) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
    update_frame_period();
  if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET)
    window_->presenter().lost();
  const WindowCommand command = input_.handle(event, *window_);
  if (input_.key_waiting()) quiet_polls().end();  // the page's next poll takes it
  switch (command) {
    case WindowCommand::None: break;
    case WindowCommand::Redraw: window_->presenter().redraw(); break;
    case WindowCommand::ToggleFullscreen:
      window_->toggle_fullscreen();
      update_frame_period();
      break;
    case WindowCommand::SaveShot: show_note(save_screenshot(screen)); break;
    case WindowCommand::ToggleRecording: toggle_recording(screen); break;
    case WindowCommand::TogglePause: time_.toggle_pause(); break;
    case WindowCommand::Quit:
      quit_ = true;
      quiet_polls().end();
      break;
  }
}

void SdlBackend::show_page(const PageKeys& page) {
  title_.set_page(page.title);
  refresh_title();
}

bool SdlBackend::drain_events(const Screen& screen) {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    handle(event, screen);
    any = true;
  }
  events_taken_s_ = real_s();
  return any;
}

void SdlBackend::drain_events_if_stale(const Screen& screen) {
  // Each look costs SDL several system calls; one that is a fraction of a millisecond old
  // delays nothing a person could see (the next wait looks again before it sleeps).
  constexpr double kFreshS = 1e-3;
  if (real_s() - events_taken_s_ > kFreshS) drain_events(screen);
}

double SdlBackend::real_s() {
  return std::chrono::duration<double>(Clock::now() - start_steady_).count();
}

void SdlBackend::wait_event(double until_s, TimeCore::Wait /*why*/, const Screen& screen) {
  take_quit_signal();
  if (quit_) return;
  const DisplayConnection& connection = window_->connection();
  if (!connection.usable()) {
    sdl_wait_event(until_s, screen);
    return;
  }
  // What has come is handled first (showing a frame may have read events off the connection);
  // only then does the connection tell of what comes next.
  if (drain_events(screen)) return;
  const double left_s = until_s - real_s();
  if (left_s <= 0) return;
  // A signal ends the wait at once (the poll returns on EINTR).
  if (connection.wait(left_s))
    drain_events(screen);
  else
    events_taken_s_ = real_s();  // nothing came until now
}

void SdlBackend::sdl_wait_event(double until_s, const Screen& screen) {
  SDL_Event event;
  int got = 0;
  if (until_s == std::numeric_limits<double>::infinity()) {
    // A signal ends the wait at once: SDL's poll returns on EINTR. (One that lands between the
    // look above and the poll waits for the next event, as with SDL's own signal handling.)
    got = SDL_WaitEvent(&event);
  } else {
    const double left_s = until_s - real_s();
    if (left_s <= 0) return;
    // Whole milliseconds, rounded up: a frame may start up to a millisecond late.
    got = SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(left_s * 1000)));
  }
  if (got) {
    handle(event, screen);
    drain_events(screen);
  }
}

double SdlBackend::next_deadline_s() {
  // What falls due on the window's own: a note's end, a look at the fullscreen window's size,
  // the end of a recording's 10 minutes.
  std::optional<Clock::time_point> due;
  for (const auto& t : {title_.deadline(), window_->fit_check_at(), recording_.deadline()})
    if (t) due = due ? std::min(*due, *t) : *t;
  if (!due) return std::numeric_limits<double>::infinity();
  return std::chrono::duration<double>(*due - start_steady_).count();
}

void SdlBackend::present_if_needed(const Screen& screen) {
  // A minimised or hidden window shows nothing: the picture is made again when it comes back.
  if (window_->hidden()) return;
  window_->presenter().present(
      screen, recording_.recording() && recording_shown() == Recording::MarkBesidePicture
                  ? RecordingMark::Shown
                  : RecordingMark::None);
}

void SdlBackend::show_frame(const Screen& screen) {
  const auto now = Clock::now();
  drain_events_if_stale(screen);
  if (window_->check_fit(now)) window_->presenter().redraw();
  if (auto note = recording_.frame(screen, now)) {
    show_note(*note);
    window_->presenter().redraw();  // the red mark goes
  }
  // The note goes when its time is up; the mark moves between the window and the title as the
  // window changes size.
  refresh_title();
  present_if_needed(screen);
}

void SdlBackend::present(const Screen& screen) {
  drain_events_if_stale(screen);
  present_if_needed(screen);
}

void SdlBackend::take_quit_signal() {
  // A signal ends the suite as closing the window does (it also cuts SDL's wait short).
  if (quit_signal() != 0 && !quit_) {
    quit_ = true;
    quiet_polls().end();
  }
}

void SdlBackend::check_quit() {
  take_quit_signal();
  if (quit_) throw QuitRequested{};
}

Key SdlBackend::poll_key(const Screen& screen, bool idle) {
  check_quit();
  if (!input_.key_waiting()) {
    if (idle)
      time_.idle_poll(screen);
    else
      time_.busy_poll(screen);
    check_quit();
  }
  const std::optional<Key> key = input_.take_key();
  if (!key) return {};
  time_.key_taken();
  return *key;
}

void SdlBackend::pace(const Screen& screen) {
  check_quit();
  time_.pace(screen);
  check_quit();
}

void SdlBackend::service(const Screen& screen) {
  time_.service(screen);
  check_quit();
}

void SdlBackend::sleep_until_s(const Screen& screen, double t_s) {
  time_.sleep_until(screen, t_s);
  check_quit();
}

void SdlBackend::save_data(std::string_view page, const std::string& csv) {
  show_note(save_measured_data(page, csv));
}

Recording SdlBackend::recording_shown() const {
  if (!recording_.recording()) return Recording::No;
  return recording_mark(window_->picture_area()) ? Recording::MarkBesidePicture
                                                 : Recording::MarkInTitle;
}

void SdlBackend::show_note(const std::string& note) {
  title_.note(note, time_.paused() ? Held::Paused : Held::No, recording_shown(), Clock::now());
  refresh_title();
}

void SdlBackend::refresh_title() {
  window_->set_title(
      title_.title(time_.paused() ? Held::Paused : Held::No, recording_shown(), Clock::now()));
}

void SdlBackend::toggle_recording(const Screen& screen) {
  const bool was_recording = recording_.recording();
  if (auto note = recording_.toggle(screen, Clock::now())) {
    show_note(*note);
  } else {
    title_.clear_note();
    refresh_title();
  }
  // The red mark comes or goes.
  if (recording_.recording() != was_recording) window_->presenter().redraw();
}

}  // namespace voltwise
