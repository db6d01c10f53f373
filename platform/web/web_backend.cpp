#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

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
EM_JS(double, js_time_of_day_s, (), {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});
EM_ASYNC_JS(void, js_next_frame, (), {
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
});
EM_JS(void, js_say_status, (const char* text), {
  if (Module.voltwise && Module.voltwise.showStatus) Module.voltwise.showStatus(UTF8ToString(text));
});
EM_JS(void, js_show_page, (const char* json), { Module.voltwise.showPage(UTF8ToString(json)); });
EM_JS(void, js_set_entries, (const char* json), { Module.voltwise.setEntries(UTF8ToString(json)); });
EM_ASYNC_JS(void, js_wait_key_or, (double ms), {
  await Module.voltwise.waitKey(ms);
});
// clang-format on

}  // namespace

std::string key_text(int code) {
  if (code <= 0 || code >= 768) return {};
  if (code < 256) return std::string(1, static_cast<char>(code));
  if (code < 512) return std::string(1, '\0') + static_cast<char>(code - 256);
  return std::string("\0\1", 2) + static_cast<char>(code - 512);
}

int key_code(std::string_view key) {
  if (key.size() == 1) return static_cast<unsigned char>(key[0]);
  if (key.size() == 2 && key[0] == '\0') return 256 + static_cast<unsigned char>(key[1]);
  return 0;
}

namespace {
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}
}  // namespace

std::string page_json(const PageKeys& page) {
  std::string out = "{\"title\":";
  append_json_string(out, page.title);
  out += ",\"keys\":[";
  bool first = true;
  for (const KeyButton& k : page.keys) {
    const int code = key_code(k.key);
    if (code == 0) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"code\":" + std::to_string(code) + ",\"label\":";
    append_json_string(out, k.label);
    out += ",\"name\":";
    append_json_string(out, k.name);
    out += std::string(",\"repeat\":") + (k.repeat == Repeat::WhileHeld ? "true" : "false") + "}";
  }
  out += "]}";
  return out;
}

void WebBackend::say_status(const std::string& text) { js_say_status(text.c_str()); }

void WebBackend::show_page(const PageKeys& page) { js_show_page(page_json(page).c_str()); }

void WebBackend::set_entries(std::span<const PixelRect> entries) {
  std::string json = "[";
  for (const PixelRect& r : entries) {
    if (json.size() > 1) json += ',';
    json += "{\"x\":" + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) +
            ",\"w\":" + std::to_string(r.w) + ",\"h\":" + std::to_string(r.h) + "}";
  }
  json += "]";
  js_set_entries(json.c_str());
}

WebBackend::WebBackend() {
  const double wall = wall_s();
  start_of_day_s_ = js_time_of_day_s() - wall;
  bench_count.origin_s = start_of_day_s_;
  bench_count.s = wall;
  resume(wall);
  last_yield_s_ = wall;
  next_pass_s_ = wall;
}

double WebBackend::wall_s() { return js_wall_ms() / 1000.0; }

void WebBackend::note_keys() {
  key_seen_ = js_key_waiting();
  asked_since_yield_ = false;
}

void WebBackend::present(const Screen& screen) {
  if (auto text = text_feed_.update(screen, wall_s())) js_screen_text(text->c_str());
  if (screen.generation() == shown_generation_ && screen.background() == shown_background_) return;
  js_present(screen.pixels().data(), screen.background(), &canvas_picture_);
  shown_generation_ = screen.generation();
  shown_background_ = screen.background();
}

void WebBackend::count_running(double wall) {
  if (!keeps_page_clock(time_base_)) return;
  const double ran_s = wall - mark_wall_s_, spent_s = bench_count.s - mark_bench_s_;
  if (ran_s > spent_s) {
    bench_count.s = mark_bench_s_ + ran_s;
    busy_s_ += ran_s;
  } else {
    busy_s_ = 0;
  }
  mark_wall_s_ = wall;
  mark_bench_s_ = bench_count.s;
}

void WebBackend::resume(double wall) {
  mark_wall_s_ = wall;
  mark_bench_s_ = bench_count.s;
  next_check_bench_s_ = bench_count.s + kCheckEveryS;
  unchecked_calls_ = 0;
}

void WebBackend::rested(double wall) {
  bench_count.s = std::max(bench_count.s, wall);
  busy_s_ = 0;
  resume(wall);
}

bool WebBackend::check_due() {
  return !keeps_page_clock(time_base_) || ++unchecked_calls_ >= kCheckEveryCalls ||
         bench_count.s >= next_check_bench_s_;
}

void WebBackend::yield_if_due(const Screen& screen) {
  const double wall = wall_s();
  count_running(wall);
  const double ahead_s = keeps_page_clock(time_base_) ? bench_count.s - wall : 0;
  if (ahead_s > kMaxLeadS) {
    // The page's accesses have run ahead of the wall clock: let it catch up, waking a little
    // early so that the bench runs on without a gap.
    present(screen);
    emscripten_sleep(static_cast<unsigned>(std::max(0.0, ahead_s * 1000 - kWakeEarlyMs)));
    busy_s_ = 0;
  } else if (busy_s_ > kBusyBudgetS) {
    // The page draws more than it samples and has had its share of this frame.
    present(screen);
    js_next_frame();
    note_keys();
    last_yield_s_ = wall_s();
    rested(last_yield_s_);
    return;
  } else if (wall - last_yield_s_ >= kFrameS) {
    // Show the picture and let the browser run; that time is not the page's.
    present(screen);
    emscripten_sleep(0);
  } else {
    resume(wall);
    return;
  }
  note_keys();
  last_yield_s_ = wall_s();
  resume(last_yield_s_);
}

std::string WebBackend::poll_key(const Screen& screen, bool idle) {
  if (!key_seen_) {
    if (idle) {
      // Only waiting for a key: show the picture and sleep until a key comes.
      count_running(wall_s());
      present(screen);
      js_note_idle();
      js_wait_key_or(kIdleWaitMs);
      last_yield_s_ = wall_s();
      rested(last_yield_s_);
      note_keys();
    } else if (check_due()) {
      yield_if_due(screen);
    }
  }
  // Keys arrive only while the browser runs: between two hand-overs the page's queue stays as it
  // was, so a flat-out loop asks it once after each (the page counts that poll) and then only
  // when a key waits.
  if (!key_seen_ && asked_since_yield_) return {};
  asked_since_yield_ = true;
  const int code = js_take_key();
  key_seen_ = js_key_waiting();
  if (code == kBoardChosenCode) throw BoardChosen{};
  return key_text(code);
}

void WebBackend::pace(const Screen& screen) {
  count_running(wall_s());
  // Passes follow one another at the fixed rate whatever the display's frame rate: the pass
  // runs at the first animation frame close enough to its time; no debt builds up beyond one.
  // A key ends the wait once a slot: the page answers it with one more pass, shown in this slot.
  if (!pass_slot_kept_) next_pass_s_ += kPassS;
  if (next_pass_s_ + kPassS < wall_s()) next_pass_s_ = wall_s();
  // The pass is shown as soon as it is drawn; the browser puts it on the screen at its next frame.
  present(screen);
  const bool answer_keys = !pass_slot_kept_;
  pass_slot_kept_ = false;
  // At least one animation frame a pass, so that the browser gets to show it.
  do {
    if (answer_keys && js_key_waiting()) {
      pass_slot_kept_ = true;
      break;
    }
    js_next_frame();
  } while (wall_s() < next_pass_s_ - kPassEarlyS);
  note_keys();
  last_yield_s_ = wall_s();
  rested(last_yield_s_);
}

void WebBackend::service(const Screen& screen) {
  if (keeps_page_clock(time_base_)) bench_count.s += kServiceS;
  if (check_due()) yield_if_due(screen);
}

void WebBackend::sleep_until_s(const Screen& screen, double t_s) {
  count_running(wall_s());
  present(screen);
  const double until_wall_s = t_s - start_of_day_s_;
  for (double wall = wall_s(); wall < until_wall_s && !js_key_waiting(); wall = wall_s())
    js_wait_key_or(std::max(1.0, (until_wall_s - wall) * 1000));
  note_keys();
  last_yield_s_ = wall_s();
  rested(last_yield_s_);
}

void WebBackend::use_time_base(TimeBase base) {
  if (keeps_page_clock(base) && !keeps_page_clock(time_base_)) rested(wall_s());
  time_base_ = base;
  bench_count.limit_s = keeps_page_clock(base) ? std::numeric_limits<double>::infinity()
                                                : -std::numeric_limits<double>::infinity();
}

double WebBackend::now_s() {
  if (keeps_page_clock(time_base_)) return start_of_day_s_ + bench_count.s;
  return start_of_day_s_ + wall_s();
}

double WebBackend::real_now_s() { return start_of_day_s_ + wall_s(); }

void WebBackend::spend_us(double us) {
  if (keeps_page_clock(time_base_)) bench_count.s += us * 1e-6;
}

std::string WebBackend::wait_key() {
  for (;;) {
    const int code = js_take_key();
    if (code == kBoardChosenCode) throw BoardChosen{};
    if (std::string key = key_text(code); !key.empty()) return key;
    js_note_idle();
    js_wait_key_or(kIdleWaitMs);
  }
}

}  // namespace voltwise
