// The browser backend: the framebuffer drawn on a canvas, keys from the page's key handler and
// the wall clock. The programs' blocking loops run unchanged: the backend hands control back to
// the browser (Asyncify) whenever a frame is due, when a moving page ends a pass, and while a page
// only waits for a key.
#pragma once

#include <string>

#include "common/backend.h"
#include "common/screen_text.h"
#include "platform/web/canvas_picture.h"

namespace voltwise {

// Thrown out of a page when the user has connected a board (platform/web/web_serial.js): the
// suite starts again with the board as the port. Not a std::exception, so that no page takes it
// for a failure on the way.
struct BoardChosen {};

class WebBackend : public Backend {
 public:
  static constexpr double kFrameS = 1.0 / 60;
  static constexpr double kPassS = 1.0 / kPassesPerSecond;
  // A page that only waits for a key sleeps this long at most before it is polled again.
  static constexpr double kIdleWaitMs = 250;
  // Timers fire late by a few milliseconds; a catch-up sleep is shortened by this much.
  static constexpr double kWakeEarlyMs = 4;
  // The bench may run this far ahead of the wall clock before the page sleeps (each hand-over to
  // the browser costs the page dearly, so it sleeps about once a frame).
  static constexpr double kMaxLeadS = 17e-3;
  // The bench's clock is compared with the wall clock after this much bench time or this many
  // calls from a flat-out loop, whichever comes first.
  static constexpr double kCheckEveryS = 500e-6;
  static constexpr int kCheckEveryCalls = 64;
  // What a call of service() costs on the bench's clock, as in the window and the headless runner.
  static constexpr double kServiceS = 1e-6;
  // A page that keeps the processor busy without its bench time getting ahead runs this long a
  // frame, then sleeps until the next one.
  static constexpr double kBusyBudgetS = 300e-6;
  // A pass is due at the first animation frame that comes less than this before its time.
  static constexpr double kPassEarlyS = 4e-3;

  WebBackend();

  std::string poll_key(const Screen& screen, bool idle) override;
  bool key_waiting() override { return key_seen_; }
  void pace(const Screen& screen) override;
  void service(const Screen& screen) override;
  void sleep_until_s(const Screen& screen, double t_s) override;
  void use_time_base(TimeBase base) override;
  double now_s() override;
  double real_now_s() override;
  void spend_us(double us) override;
  void say_status(const std::string& text) override;
  void show_page(const PageKeys& page) override;
  void set_entries(std::span<const PixelRect> entries) override;

  // Shows the picture now.
  void present(const Screen& screen);
  // Waits for a key and takes it (used between runs of the suite).
  std::string wait_key();

 private:
  // Seconds on the page's monotonic clock.
  static double wall_s();
  // Keys only arrive while the browser runs, so whether one waits is looked at after each yield.
  void note_keys();
  void count_running(double wall);
  void resume(double wall);
  void rested(double wall);
  bool check_due();
  void yield_if_due(const Screen& screen);

  // The bench's clock (TimeBase::Bench) is bench_count.s, on the wall clock's axis; see
  // common/backend.h. The page's own running counts on it, the browser's time between yields
  // does not. A port may spend on it without a limit: this backend looks at it when served.
  double mark_bench_s_ = 0;
  double mark_wall_s_ = 0;
  double next_check_bench_s_ = 0;
  int unchecked_calls_ = 0;
  double busy_s_ = 0;
  double start_of_day_s_ = 0;
  double last_yield_s_ = 0;
  double next_pass_s_ = 0;
  // A key came before the pass's slot: the slot waits for the pass that answers it.
  bool pass_slot_kept_ = false;
  bool key_seen_ = false;
  // The page's key queue was asked since the last hand-over to the browser.
  bool asked_since_yield_ = false;
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  int shown_background_ = -1;
  ScreenTextFeed text_feed_;      // the screen's text for screen readers (screen_text.js)
  CanvasPicture canvas_picture_;  // the scaled picture, when the page draws on a 2D canvas
};

// The page's code for "a board was connected" in place of a key.
inline constexpr int kBoardChosenCode = -1;

// A key code from the page (see platform/web/page.js) as poll_key gives it: 0 none, 1 to 255 a
// character, 256 + c the extended key c, 512 + c the pointer key c (keybar.js).
std::string key_text(int code);
// And back: the page's code of a key text (0 for one the page cannot give).
int key_code(std::string_view key);
// The page and its keys as JSON for the page side.
std::string page_json(const PageKeys& page);

}  // namespace voltwise
