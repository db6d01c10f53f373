// The browser backend: the framebuffer drawn on a canvas, keys from the page's key handler and
// the wall clock. The programs' blocking loops run unchanged: the backend hands control back to
// the browser (Asyncify) whenever a frame is due, when a moving page ends a pass, and while a page
// only waits for a key.
#pragma once

#include <string>

#include "common/display/entry_pointer.h"
#include "common/display/paced_backend.h"
#include "common/display/page_title.h"
#include "common/display/screen_text.h"
#include "platform/web/canvas_picture.h"
#include "platform/web/web_recording.h"

namespace voltwise {

// Thrown out of a page when the user has connected a board (platform/web/web_serial.js): the
// suite starts again with the board as the port. Not a std::exception, so that no page takes it
// for a failure on the way.
struct BoardChosen {};

class WebBackend : public PacedBackend {
 public:
  static constexpr double kFrameS = 1.0 / 60;
  // A page that only waits for a key sleeps this long at most before it is polled again.
  static constexpr double kIdleWaitMs = 250;

  WebBackend();

  Key poll_key(const Screen& screen, bool idle) override;
  bool key_waiting() override { return key_seen_; }
  void pace(const Screen& screen) override { time_.pace(screen); }
  void service(const Screen& screen) override { time_.service(screen); }
  void sleep_until_s(const Screen& screen, double t_s) override { time_.sleep_until(screen, t_s); }
  void say_status(const std::string& text) override;
  void show_page(const PageKeys& page) override;
  void announce(std::string_view text) override;
  void save_data(std::string_view page, const std::string& csv) override;
  void set_entries(std::span<const PixelRect> entries) override;

  // F12 (and the key bar's "Save picture"): the picture as the window's F12 saves it.
  static constexpr int kPictureWidth = 1280, kPictureHeight = 960;
  void save_picture(const Screen& screen);
  // Shows the picture now.
  void present(const Screen& screen) override;
  // Waits for a key and takes it (used between runs of the suite).
  Key wait_key();

 private:
  static TimeConfig time_config();
  // Seconds on the page's monotonic clock.
  static double wall_s();
  // Keys only arrive while the browser runs, so whether one waits is looked at after each yield.
  void note_keys();
  // The time core's primitives.
  double real_s() override { return wall_s(); }
  void wait_event(double until_s, TimeCore::Wait why, const Screen& screen) override;
  void show_frame(const Screen& screen) override;
  bool key_or_quit() override { return key_seen_; }
  void paused_changed(bool paused) override;
  // The tab's title: the page's name, and whether it is held.
  void show_title();

  double last_yield_s_ = 0;
  bool key_seen_ = false;
  // The page's key queue was asked since the last hand-over to the browser.
  bool asked_since_yield_ = false;
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  int shown_background_ = -1;
  ScreenTextFeed text_feed_;      // the screen's text for screen readers (screen_text.js)
  CanvasPicture canvas_picture_;  // the scaled picture, when the page draws on a 2D canvas
  EntryPointer entry_pointer_;    // what a click or tap on the list's entries chooses
  std::string page_title_;
  Held held_ = Held::No;
  WebRecording recording_;  // F10's
};

// The page's code for "a board was connected" in place of a key.
inline constexpr int kBoardChosenCode = -1;

}  // namespace voltwise
