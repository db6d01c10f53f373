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

#include "common/display/gif_recorder.h"
#include "common/display/paced_backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace voltwise {

class SdlBackend : public PacedBackend {
 public:
  // Opens the window, or gives nothing with one line saying why (no display, say).
  static std::unique_ptr<SdlBackend> open(const std::string& title, std::string& error);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  Key poll_key(const Screen& screen, bool idle) override;
  bool key_waiting() override { return !keys_.empty(); }
  void pace(const Screen& screen) override;
  void service(const Screen& screen) override;
  void sleep_until_s(const Screen& screen, double t_s) override;
  void say_status(const std::string& text) override;
  void show_page(const PageKeys& page) override;
  void set_entries(std::span<const PixelRect> entries) override;

 private:
  using Clock = std::chrono::steady_clock;
  // The keyboard buffer holds this many keys; more are dropped, as on the PC.
  static constexpr std::size_t kKeyBufferSize = 64;

  SdlBackend(std::string title, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);
  static TimeConfig time_config();

  void handle(const SDL_Event& event, const Screen& screen);
  // Clicks and the wheel on a selection list become pointer keys.
  void handle_pointer(const SDL_Event& event);
  void push_key(Key key);
  // Makes the texture want_w x want_h unless it is already; false when it cannot be made.
  bool update_texture(SDL_Texture*& texture, int& w, int& h, int want_w, int want_h, int access);
  void drain_events(const Screen& screen);
  // The time core's primitives.
  double real_s() override;
  void wait_event(double until_s, TimeCore::Wait why, const Screen& screen) override;
  void show_frame(const Screen& screen) override;
  void present(const Screen& screen) override;
  bool key_or_quit() override { return quit_ || !keys_.empty(); }
  double next_deadline_s() override;
  void paused_changed(bool paused) override;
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
  void toggle_fullscreen();
  void save_shot(const Screen& screen);
  void save_data(std::string_view page, const std::string& csv) override;
  void announce(std::string_view text) override { show_note(std::string(text)); }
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

  std::deque<Key> keys_;
  bool quit_ = false;
  bool window_dirty_ = true;
  bool texture_valid_ = false;
  // The software renderer keeps the black bars between frames; a graphics card's back buffer
  // is cleared each frame.
  bool software_ = false;
  int texture_w_ = 0, texture_h_ = 0;
  std::uint64_t shown_generation_ = 0;
  int shown_background_ = -1;

  Clock::time_point title_restore_{};
  bool title_changed_ = false;
  // When to see whether a window gone fullscreen really fills the screen.
  std::optional<Clock::time_point> fit_check_at_;

  // F10's recording, on the steady clock from its start.
  GifRecorder recording_;
  Clock::time_point recording_start_{};

  // The real clock counts from here; bench_count_.origin_s is the time of day then.
  Clock::time_point start_steady_ = Clock::now();
};

}  // namespace voltwise
