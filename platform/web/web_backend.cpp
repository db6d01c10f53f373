#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "common/display/local_time.h"
#include "common/display/packed_palette.h"
#include "common/display/page_title.h"
#include "common/display/picture_scaling.h"
#include "platform/web/page_messages.h"

namespace voltwise {

namespace {

// The page side lives in page.js (Module.voltwise); these are its entry points.
// clang-format off
EM_JS(void, js_present, (const std::uint8_t* pixels, int background, CanvasPicture* picture), {
  Module.voltwise.present(pixels, background, picture);
});
EM_JS(void, js_screen_text, (const char* json), { Module.voltwiseText.update(UTF8ToString(json)); });
EM_JS(int, js_take_key, (), { return Module.voltwise.takeKey(); });
EM_JS(bool, js_key_waiting, (), { return Module.voltwise.keyWaiting(); });
EM_JS(void, js_note_idle, (), { Module.voltwise.noteIdle(); });
EM_JS(double, js_wall_ms, (), { return performance.now(); });
EM_JS(void, js_say_status, (const char* text), {
  if (Module.voltwise && Module.voltwise.showStatus) Module.voltwise.showStatus(UTF8ToString(text));
});
EM_JS(void, js_show_page, (const char* json), { Module.voltwise.showPage(UTF8ToString(json)); });
EM_JS(void, js_set_entries, (const char* json, EntryPointer* pointer), {
  Module.voltwise.setEntries(UTF8ToString(json), pointer);
});
EM_JS(void, js_show_title, (const char* text), { Module.voltwise.showTitle(UTF8ToString(text)); });
EM_JS(void, js_save_picture, (const std::uint32_t* rgba, int width, int height), {
  Module.voltwise.savePicture(rgba, width, height);
});
EM_JS(void, js_announce, (const char* text), { Module.voltwiseText.say(UTF8ToString(text)); });
EM_JS(void, js_save_data, (const char* page, const char* csv), {
  Module.voltwise.saveData(UTF8ToString(page), UTF8ToString(csv));
});
EM_ASYNC_JS(void, js_wait_key_or, (double ms), {
  await Module.voltwise.waitKey(ms);
});
EM_ASYNC_JS(void, js_sleep_ms, (double ms), {
  await new Promise((resolve) => setTimeout(resolve, Math.ceil(ms)));
});
EM_JS(int, js_take_pauses, (), { return Module.voltwise.takePauses(); });
EM_JS(void, js_show_paused, (bool paused), { Module.voltwise.showPaused(paused); });
// clang-format on

}  // namespace

void WebBackend::say_status(const std::string& text) { js_say_status(text.c_str()); }

void WebBackend::show_page(const PageKeys& page) {
  js_show_page(page_json(page).c_str());
  page_title_ = page.title;
  show_title();
}

void WebBackend::show_title() {
  // The key bar may be hidden: the title carries the recording's mark.
  const Recording recording = recording_.recording() ? Recording::MarkInTitle : Recording::No;
  js_show_title(page_title(page_title_, held_, recording).c_str());
}

void WebBackend::announce(std::string_view text) { js_announce(std::string(text).c_str()); }

void WebBackend::save_data(std::string_view page, const std::string& csv) {
  js_save_data(std::string(page).c_str(), csv.c_str());
}

void WebBackend::set_entries(std::span<const PixelRect> entries) {
  entry_pointer_.set_entries(entries);
  js_set_entries(entries_json(entries).c_str(), &entry_pointer_);
}

TimeConfig WebBackend::time_config() {
  TimeConfig c;
  // Each hand-over to the browser costs the page dearly, so it rests about once a frame.
  c.max_lead_s = 17e-3;
  // Timers fire late by a few milliseconds: a rest ends that much early, so the page's clock
  // runs on without a gap.
  c.wake_early_s = 4e-3;
  // A rest costs a hand-over too: a page that draws more than it samples runs longer a frame.
  c.busy_budget_s = 300e-6;
  // The canvas (desynchronized) goes to the screen at the browser's next frame after it is
  // drawn: a pass is handed over as soon as it is drawn, and its wait, a timer, may end up to
  // 4 ms early, as timers fire late.
  c.pass_shown = TimeConfig::PassShown::BeforeWait;
  c.pass_early_s = 4e-3;
  // Every call out of the program costs a trip out and back: the port spends without a limit
  // and the run-time's service calls are the looks.
  c.spend_limited = false;
  // A wait on the browser's own thread would hold the browser: a real-time access takes none.
  c.spin_on_real = false;
  return c;
}

WebBackend::WebBackend() : PacedBackend(time_config()) {
  bench_count_.origin_s = local_seconds_since_midnight() - wall_s();
  last_yield_s_ = wall_s();
}

double WebBackend::wall_s() { return js_wall_ms() / 1000.0; }

void WebBackend::note_keys() {
  for (int n = js_take_pauses(); n > 0; --n) time_.toggle_pause();
  key_seen_ = js_key_waiting();
  asked_since_yield_ = false;
  last_yield_s_ = wall_s();
}

void WebBackend::present(const Screen& screen) {
  presented_ = &screen;
  if (auto text = text_feed_.update(screen, wall_s())) js_screen_text(text->c_str());
  if (recording_.offer(screen, wall_s())) show_title();
  if (screen.generation() == shown_generation_ && screen.background() == shown_background_) return;
  canvas_picture_.showing(screen);
  js_present(screen.pixels().data(), screen.background(), &canvas_picture_);
  shown_generation_ = screen.generation();
  shown_background_ = screen.background();
}

void WebBackend::wait_event(double until_s, TimeCore::Wait why, const Screen& /*screen*/) {
  if (why == TimeCore::Wait::Idle) js_note_idle();
  // Until the time, or an event (a key, a tap, the tab shown again) that ends the wait at once;
  // when nothing is due, until an event only: no wake-ups. A pass waits so too, not for the
  // browser's next animation frame: a page that asks for those makes the browser run its whole
  // frame of the page (and its compositor) each time besides the canvas's own, and a key could
  // not end the wait.
  const double ms = until_s == std::numeric_limits<double>::infinity()
                        ? -1.0
                        : std::max((until_s - wall_s()) * 1000, 0.0);
  if (why == TimeCore::Wait::Pass && key_seen_ && ms >= 0) {
    // A key came in an earlier wait and the page has run a pass without taking it: it cannot end
    // this wait too, or a page that reads no keys while it moves would run its passes flat out.
    js_sleep_ms(ms);
  } else {
    js_wait_key_or(ms);
  }
  note_keys();
}

void WebBackend::show_frame(const Screen& screen) {
  present(screen);
  // Show the picture and let the browser run, unless it has just had its turn.
  if (wall_s() - last_yield_s_ < kFrameS) return;
  emscripten_sleep(0);
  note_keys();
}

void WebBackend::paused_changed(bool paused) {
  js_show_paused(paused);
  held_ = paused ? Held::Paused : Held::No;
  show_title();
}

double WebBackend::next_deadline_s() {
  // The screen's text of a picture drawn too soon after the last is given when its interval
  // ends: a page that then sleeps wakes for it.
  double due_s =
      presented_ ? text_feed_.next_look_s(*presented_) : std::numeric_limits<double>::infinity();
  // And the end of the longest recording.
  if (recording_.recording()) due_s = std::min(due_s, recording_.ends_s());
  return due_s;
}

Key WebBackend::poll_key(const Screen& screen, bool idle) {
  if (!key_seen_) {
    if (idle)
      time_.idle_poll(screen);
    else
      time_.busy_poll(screen);
  }
  // Keys arrive only while the browser runs: between two hand-overs the page's queue stays as it
  // was, so a flat-out loop asks it once after each (the page counts that poll) and then only
  // when a key waits.
  if (!key_seen_ && asked_since_yield_) return {};
  asked_since_yield_ = true;
  const int code = js_take_key();
  key_seen_ = js_key_waiting();
  if (code == kBoardChosenCode) throw BoardChosen{};
  if (code != 0) time_.key_taken();
  const Key key = Key::from_code(code);
  if (key == Key::F12) {
    save_picture(screen);
    return {};
  }
  if (key == Key::F10) {
    recording_.toggle(screen, wall_s());
    show_title();
    return {};
  }
  return key;
}

void WebBackend::save_picture(const Screen& screen) {
  // The 4:3 picture as shown, columns exactly doubled, as the window's F12 saves it; the
  // canvas's image data is red, green, blue, alpha in that order of bytes.
  const auto rgba = packed_palette(screen.background(), kRgbaBytesLayout);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
  scale_picture(screen.pixels().data(), rgba, pixels.data(), kPictureWidth, kPictureWidth,
                kPictureHeight);
  js_save_picture(pixels.data(), kPictureWidth, kPictureHeight);
}

Key WebBackend::wait_key() {
  for (;;) {
    const int code = js_take_key();
    if (code == kBoardChosenCode) throw BoardChosen{};
    if (const Key key = Key::from_code(code)) return key;
    js_note_idle();
    js_wait_key_or(-1);
  }
}

}  // namespace voltwise
