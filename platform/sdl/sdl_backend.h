// The window backend: the picture in a resizable SDL window, keys from the keyboard, and the
// real time of day. It shows the picture at the display's refresh rate, sleeps while a page only
// waits for a key, and ends the suite (QuitRequested) when the window is closed.
//
// This class is the glue between the time core and the window's parts: the window and how it is
// opened (sdl_window.h) with its presenter (presenter.h), the input (sdl_input.h), the title
// (title_bar.h) and what the window saves (screenshot.h, screen_recording.h, data_file.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/display/paced_backend.h"
#include "platform/sdl/screen_recording.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/title_bar.h"

namespace voltwise {

class SdlBackend : public PacedBackend {
 public:
  // Opens the window; the error line says why not (no display, say).
  static Result<std::unique_ptr<SdlBackend>> open(const std::string& title);
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  Key poll_key(const Screen& screen, bool idle) override;
  bool key_waiting() override { return input_.key_waiting(); }
  void pace(const Screen& screen) override;
  void service(const Screen& screen) override;
  void sleep_until_s(const Screen& screen, double t_s) override;
  void say_status(const std::string& text) override { show_note(text); }
  void show_page(const PageKeys& page) override;
  void set_entries(std::span<const PixelRect> entries) override { input_.set_entries(entries); }

 private:
  using Clock = std::chrono::steady_clock;

  explicit SdlBackend(std::unique_ptr<SdlWindow> window);

  void handle(const SDL_Event& event, const Screen& screen);
  // Handles every event that came; true when there was one.
  bool drain_events(const Screen& screen);
  // The same, unless that was just done: a frame that follows a wait finds nothing new.
  void drain_events_if_stale(const Screen& screen);
  void sdl_wait_event(double until_s, const Screen& screen);
  // The time core's primitives.
  double real_s() override;
  void wait_event(double until_s, TimeCore::Wait why, const Screen& screen) override;
  void show_frame(const Screen& screen) override;
  void present(const Screen& screen) override;
  bool key_or_quit() override { return quit_ || input_.key_waiting(); }
  double next_deadline_s() override;
  void paused_changed(bool /*paused*/) override { refresh_title(); }

  void present_if_needed(const Screen& screen);
  void update_frame_period();
  void toggle_recording(const Screen& screen);
  void save_data(std::string_view page, const std::string& csv) override;
  void announce(std::string_view text) override { show_note(std::string(text)); }
  // Whether and where the title tells of a recording: where the window has no room beside the
  // picture for the red mark, the title shows it.
  Recording recording_shown() const;
  void show_note(const std::string& note);
  void refresh_title();
  void check_quit();
  void take_quit_signal();

  // Declared first, gone last: the recording is finished while the window still stands, and
  // SDL quits with the window.
  std::unique_ptr<SdlWindow> window_;
  SdlInput input_;
  TitleBar title_;
  ScreenRecording recording_;
  bool quit_ = false;
  // The real clock counts from here; bench_count_.origin_s is the time of day then.
  Clock::time_point start_steady_ = Clock::now();
  // When the events were last all taken (real_s()), or the connection last found quiet.
  double events_taken_s_ = -1;
};

}  // namespace voltwise
