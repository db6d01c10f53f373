// The window backend: the picture in a resizable SDL window, keys from the keyboard, and the
// real time of day. It shows the picture at the display's refresh rate, sleeps while a page only
// waits for a key, and ends the suite (QuitRequested) when the window is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/backend.h"
#include "common/gif_recorder.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace voltwise {

class SdlBackend : public Backend {
 public:
  // Opens the window, or gives nothing with one line saying why (no display, say).
  static std::unique_ptr<SdlBackend> open(const std::string& title, std::string& error);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  std::string poll_key(const Screen& screen, bool idle) override;
  bool key_waiting() override { return !keys_.empty(); }
  void pace(const Screen& screen) override;
  void service(const Screen& screen) override;
  void sleep_until_s(const Screen& screen, double t_s) override;
  void use_time_base(TimeBase base) override;
  double now_s() override;
  void spend_us(double us) override;
  double spend_us_then_now_s(double us) override;
  void show_page(const PageKeys& page) override;
  void set_entries(std::span<const PixelRect> entries) override;

 private:
  using Clock = std::chrono::steady_clock;
  // The keyboard buffer holds this many keys; more are dropped, as on the PC.
  static constexpr std::size_t kKeyBufferSize = 64;

  SdlBackend(std::string title, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);

  void handle(const SDL_Event& event, const Screen& screen);
  // Clicks and the wheel on a selection list become pointer keys.
  void handle_pointer(const SDL_Event& event);
  void push_key(std::string key);
  // Makes the texture want_w x want_h unless it is already; false when it cannot be made.
  bool update_texture(SDL_Texture*& texture, int& w, int& h, int want_w, int want_h, int access);
  void drain_events(const Screen& screen);
  // Waits for events until the deadline, handling them; returns early once a key arrives when
  // stop_on_key is set.
  void wait_until(Clock::time_point deadline, const Screen& screen, bool stop_on_key);
  // Handles pending events, shows the picture if it changed and books the next frame.
  void frame(const Screen& screen, Clock::time_point now);
  void present_if_needed(const Screen& screen);
  // Without a renderer: the picture scaled into the window's own pixels, only what changed sent.
  void present_to_window(const Screen& screen, bool picture_changed);
  // The window's size in the pixels the picture is drawn in.
  void output_size(int& w, int& h) const;
  // The output regions that what changed since the picture was last shown reaches (all of it
  // when `whole`); the copy of the picture as shown is brought up to date.
  std::vector<PixelRect> take_changes(const Screen& screen, bool whole);
  void note_shown(const Screen& screen);
  void update_frame_period();
  // Seconds since the start on the steady clock.
  double real_s(Clock::time_point t) const;
  Clock::time_point real_point(double s) const;
  // The page's own running since the last count goes on the bench's clock, as far as its
  // register accesses have not already spent that time.
  void count_running(Clock::time_point now);
  // Goes on counting from now: the backend's own time (presenting, resting) is not the page's.
  void resume(Clock::time_point now);
  // After a wait the page asked for: the bench's clock catches up with the real one.
  void rested(Clock::time_point now);
  // Shows a frame when one is due and rests while the bench is ahead of the real clock, or when
  // the page has kept the processor busy without its bench time getting ahead.
  void checkpoint(const Screen& screen);
  // True when a flat-out loop should be looked at now (the real clock is read at most so often).
  bool check_due();
  // Bench time moves on; busy polls are no longer answered at once once a look is due.
  void advance_bench(double s);
  // Lets a port spend bench time itself until the next look; on the real clock, never.
  void set_spend_limit();
  // The page's share of this frame starts afresh.
  void forget_busy() {
    busy_s_ = 0;
    busy_looks_ = 0;
  }
  void toggle_fullscreen();
  void save_shot(const Screen& screen);
  void toggle_recording(const Screen& screen);
  // The title as it stands between notes: "recording" while a recording runs.
  std::string base_title() const;
  void show_note(const std::string& note);
  void check_quit();
  void take_quit_signal();

  std::string title_;
  SDL_Window* window_ = nullptr;
  // No renderer when the picture goes straight into the window's pixels.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  const void* shown_surface_ = nullptr;  // the window surface last drawn on
  // The scaling at the window's picture size, and the picture the texture shows.
  std::optional<PictureScaler> scaler_;
  std::vector<Colour> shown_pixels_;
  // The entries of the selection list waiting for keys, in picture pixels.
  std::vector<PixelRect> entries_;
  std::uint64_t entries_generation_ = 0;
  std::uint64_t click_generation_ = 0;

  std::deque<std::string> keys_;
  bool quit_ = false;
  bool window_dirty_ = true;
  bool texture_valid_ = false;
  // The software renderer keeps the black bars between frames; a graphics card's back buffer
  // is cleared each frame.
  bool software_ = false;
  int texture_w_ = 0, texture_h_ = 0;
  std::uint64_t shown_generation_ = 0;
  int shown_background_ = -1;

  Clock::duration frame_period_ = std::chrono::microseconds(16667);
  Clock::time_point next_frame_{};
  Clock::time_point next_pass_{};
  // A key came before the pass's slot: the slot is the pass's that answers it, shown at once.
  bool pass_slot_kept_ = false;
  Clock::time_point busy_until_{};

  // The bench's clock (TimeBase::Bench) is bench_count.s, seconds on real_s's axis; a port
  // spends on it itself up to the next look (set_spend_limit). Where it stood when the page's
  // running was last counted:
  double mark_bench_s_ = 0;
  Clock::time_point mark_{};
  double next_check_bench_s_ = 0;
  // Running time since the last rest during which register accesses did not keep the bench ahead.
  double busy_s_ = 0;
  int busy_looks_ = 0;  // looks in a row that found the page so
  Clock::time_point title_restore_{};
  bool title_changed_ = false;

  // F10's recording, on the steady clock from its start.
  GifRecorder recording_;
  Clock::time_point recording_start_{};

  // Time of day at the start, and the steady clock then.
  double start_local_s_ = 0;
  Clock::time_point start_steady_{};
};

}  // namespace voltwise
