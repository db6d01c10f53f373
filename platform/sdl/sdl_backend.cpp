#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "common/display/local_time.h"
#include "common/display/output_file.h"
#include "common/display/picture_scaling.h"
#include "common/display/png_shot.h"
#include "common/display/quit_signals.h"
#include "common/handle.h"
#include "common/palette.h"
#include "common/program.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/pictures_folder.h"
#include "platform/sdl/window_fit.h"
#include "platform/sdl/window_icon.h"

namespace voltwise {

namespace {

struct SurfaceFreer {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// A new file in the user's pictures folder, named after the time of day it is made; a second
// file in the same second gets a number, so that none is ever written over.
std::filesystem::path new_picture_path(const char* extension) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char name[64];
  std::strftime(name, sizeof name, "voltwise-%Y%m%d-%H%M%S", &local);
  const std::filesystem::path folder = pictures_folder();
  std::filesystem::path path = folder / (std::string(name) + extension);
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(path, ec)); ++n)
    path = folder / (std::string(name) + "-" + std::to_string(n) + extension);
  return path;
}

constexpr const char* kWindowClass = "voltwise";
constexpr const char* kProgramTitle = "Voltwise";

// How long a window manager is given to make a fullscreen window fill the screen.
constexpr auto kFitDelay = std::chrono::milliseconds(300);

// The smallest window; the picture still shows every row and column, blended.
constexpr int kMinimumWidth = 160, kMinimumHeight = 120;
// F12 saves the picture at this 4:3 size: columns exactly doubled.
constexpr int kShotWidth = 1280, kShotHeight = 960;
// A recording stops by itself after this long.
constexpr auto kLongestRecording = std::chrono::microseconds(GifRecorder::kLongestUs);
// While recording, a red mark of this size stands this far from the window's top left corner,
// where the bar beside or above the picture leaves room for it; otherwise the title carries it.
constexpr int kMarkPx = 12, kMarkMarginPx = 6;

// The red mark's place in an output of out_w x out_h with the picture at r, if there is room.
std::optional<SDL_Rect> recording_mark(const PixelRect& r) {
  constexpr int kRoom = kMarkPx + 2 * kMarkMarginPx;
  if (r.x < kRoom && r.y < kRoom) return std::nullopt;
  return SDL_Rect{kMarkMarginPx, kMarkMarginPx, kMarkPx, kMarkPx};
}

// The window's first size: the largest 4:3 picture in seven eighths of the usable desktop, which
// leaves room for the window's frame and the desktop's panels (1366 x 768 gives 896 x 672).
void initial_size(int& w, int& h) {
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const PixelRect r = picture_rect(usable.w * 7 / 8, usable.h * 7 / 8);
  w = std::max(r.w, kMinimumWidth);
  h = std::max(r.h, kMinimumHeight);
}

std::array<std::uint32_t, 16> shown_colours(const Screen& screen) {
  const auto palette = displayed_palette(screen.background());
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i)
    argb[i] = 0xFF000000u | (std::uint32_t{palette[i].r} << 16) |
              (std::uint32_t{palette[i].g} << 8) | std::uint32_t{palette[i].b};
  return argb;
}

struct WindowParts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  void destroy() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    *this = {};
  }
};

// True when the machine has a graphics card the display libraries could draw with: a render
// node this process may open. Without one, OpenGL is only ever emulated on the processor.
bool graphics_card_present() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 && ::access(entry.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

// True when the renderer draws through OpenGL emulated on the processor (llvmpipe and the
// like, as in a virtual machine or on a display without a driver): there SDL's own software
// renderer shows the same picture for a fraction of the processor time.
bool emulated_opengl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  const std::string name = info.name;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get_string(kGlRenderer);
  if (text == nullptr) return false;
  const std::string gl = reinterpret_cast<const char*>(text);
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (gl.find(soft) != std::string::npos) return true;
  return false;
}

// Without a graphics card the picture is scaled straight into the window's own pixels and only
// what changed is sent to the display: no renderer copies the whole picture each frame. That
// needs a window surface of 32-bit pixels (every X display of today has them).
constexpr Uint32 kDirectToWindow = ~Uint32{0};

bool window_surface_usable(SDL_Window* window) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  return surface != nullptr && surface->format->BytesPerPixel == 4;
}

WindowParts make_window(const std::string& title, Uint32 renderer_flags) {
  WindowParts parts;
  int w = 0, h = 0;
  initial_size(w, h);
  parts.window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!parts.window) return parts;
  if (renderer_flags == kDirectToWindow) {
    if (window_surface_usable(parts.window)) return parts;
    // The window's pixels cannot be written directly: SDL's software renderer converts them.
    SDL_DestroyWindow(parts.window);
    return make_window(title, SDL_RENDERER_SOFTWARE);
  }
  parts.renderer = SDL_CreateRenderer(parts.window, -1, renderer_flags);
  if (!parts.renderer && renderer_flags == 0)
    parts.renderer = SDL_CreateRenderer(parts.window, -1, SDL_RENDERER_SOFTWARE);
  if (!parts.renderer) return parts;
  parts.texture = SDL_CreateTexture(parts.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (parts.texture) SDL_SetTextureBlendMode(parts.texture, SDL_BLENDMODE_NONE);
  return parts;
}

// SDL's own messages are for SDL's developers; the suite says what went wrong in its own words.
void discard_sdl_log(void*, int, SDL_LogPriority, const char*) {}

// Which display a window was asked for, for the message when it cannot be opened.
std::string display_named() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if (x11 && *x11) return std::string(" on display ") + x11;
  if (wayland && *wayland) return std::string(" on Wayland display ") + wayland;
  return {};
}

}  // namespace

TimeConfig SdlBackend::time_config() {
  // Waits here are cheap and the backend shows frames itself, so the core's own numbers hold: the
  // page rests once it leads the real clock by 10 ms (each rest a wake-up of the process), an
  // access on a real port spins its time as on the bus, and passes are shown at their slots.
  return TimeConfig{};
}

std::unique_ptr<SdlBackend> SdlBackend::open(const std::string& title, std::string& error) {
  SDL_LogSetOutputFunction(discard_sdl_log, nullptr);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window's class (X11) and application id (Wayland) match the desktop entry's
  // StartupWMClass, so a taskbar ties the window to the launcher and its icon.
  ::setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "Voltwise 2000");
  const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const bool no_desktop = !driver_chosen && std::getenv("DISPLAY") == nullptr &&
                          std::getenv("WAYLAND_DISPLAY") == nullptr;
  if (!driver_chosen && !no_desktop && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    // Only an X display is named: trying Wayland as well would print the Wayland library's
    // complaints about its runtime folder.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (no_desktop) {
    // No desktop to show a window on: only a Wayland socket in the runtime folder or the console's
    // own display can serve. Leaving the rest out keeps the display libraries' complaints off the
    // terminal and SDL's invisible fallbacks out of reach.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("XDG_RUNTIME_DIR") ? "wayland,kmsdrm" : "kmsdrm");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = "cannot open a window" + display_named() + " (" +
            (no_desktop ? std::string("no display: DISPLAY and WAYLAND_DISPLAY are not set")
                        : std::string(SDL_GetError())) +
            "); without a display, run the programs with voltwise-headless";
    return nullptr;
  }
  // With no display SDL falls back to its invisible drivers; a suite nobody can see would wait for
  // keys forever. They stay available to someone who asks for them by name.
  if (!driver_chosen) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy") {
      error =
          "cannot open a window (no display found); without a display, run the programs with "
          "voltwise-headless";
      SDL_Quit();
      return nullptr;
    }
  }
  // A renderer the user chose (SDL_RENDER_DRIVER) is kept as it is. Without a graphics card
  // OpenGL could only be emulated on the processor, so the software renderer is taken at once
  // and the OpenGL libraries are never loaded.
  const bool renderer_chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  const bool software_only = !renderer_chosen && !graphics_card_present();
  if (software_only) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  WindowParts parts = make_window(title, software_only ? kDirectToWindow : 0);
  if (parts.texture && !renderer_chosen && !software_only && emulated_opengl(parts.renderer)) {
    parts.destroy();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    parts = make_window(title, kDirectToWindow);
  }
  if (!parts.window || (parts.renderer && !parts.texture)) {
    error = "cannot open a window" + display_named() + " (" + SDL_GetError() +
            "); without a display, run the programs with voltwise-headless";
    parts.destroy();
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(parts.window, kMinimumWidth, kMinimumHeight);
  if (const UniqueHandle<SDL_Surface*, SurfaceFreer> icon(make_window_icon()); icon)
    SDL_SetWindowIcon(parts.window, icon.get());
  SDL_ShowWindow(parts.window);
  SDL_StartTextInput();
  return std::unique_ptr<SdlBackend>(
      new SdlBackend(title, parts.window, parts.renderer, parts.texture));
}

SdlBackend::SdlBackend(std::string title, SDL_Window* window, SDL_Renderer* renderer,
                       SDL_Texture* texture)
    : PacedBackend(time_config()),
      title_(std::move(title)),
      window_(window),
      renderer_(renderer),
      texture_(texture) {
  SDL_RendererInfo info{};
  software_ = renderer_ == nullptr || (SDL_GetRendererInfo(renderer_, &info) == 0 &&
                                       (info.flags & SDL_RENDERER_SOFTWARE) != 0);
  if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &texture_w_, &texture_h_);
  start_steady_ = Clock::now();
  bench_count_.origin_s = local_seconds_since_midnight();
  update_frame_period();
}

SdlBackend::~SdlBackend() {
  if (recording_.recording()) {
    // The window closed during a recording: it is kept, and the terminal says where.
    const std::string path = recording_.path();
    if (auto finished = recording_.finish(); !finished)
      std::fprintf(stderr, "%s\n", finished.error().c_str());
    else
      std::fprintf(stderr, "recording saved to %s\n", path.c_str());
  }
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlBackend::update_frame_period() {
  SDL_DisplayMode mode{};
  int hz = 60;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 20 &&
      mode.refresh_rate <= 500)
    hz = mode.refresh_rate;
  time_.set_frame_period_s(1.0 / hz);
}

void SdlBackend::handle(const SDL_Event& event, const Screen& screen) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
    update_frame_period();
  if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET)
    texture_valid_ = false;
  if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL) {
    handle_pointer(event);
    return;
  }
  const EventEffect effect = translate_event(event);
  for (const Key key : effect.keys) push_key(key);
  switch (effect.command) {
    case WindowCommand::None: break;
    case WindowCommand::Redraw: window_dirty_ = true; break;
    case WindowCommand::ToggleFullscreen: toggle_fullscreen(); break;
    case WindowCommand::SaveShot: save_shot(screen); break;
    case WindowCommand::ToggleRecording: toggle_recording(screen); break;
    case WindowCommand::TogglePause: time_.toggle_pause(); break;
    case WindowCommand::Quit:
      quit_ = true;
      quiet_polls().end();
      break;
  }
}

void SdlBackend::push_key(Key key) {
  if (keys_.size() < kKeyBufferSize) keys_.push_back(key);
  quiet_polls().end();  // the page's next poll takes it
}

void SdlBackend::handle_pointer(const SDL_Event& event) {
  if (entries_.empty()) return;
  if (event.type == SDL_MOUSEWHEEL) {
    int steps = event.wheel.y;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    // The wheel turned away from the user (y > 0) moves the bar up.
    for (int i = 0; i < std::min(std::abs(steps), 3); ++i) push_key(Key::wheel(steps > 0 ? -1 : 1));
    return;
  }
  if (event.button.button != SDL_BUTTON_LEFT) return;
  // The second click of a double click that opened a list's entry with its first would land on
  // whatever came next.
  if (event.button.clicks >= 2 && click_generation_ != entries_generation_) return;
  click_generation_ = entries_generation_;
  // Window coordinates in the renderer's pixels (they differ on high-density displays).
  int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
  SDL_GetWindowSize(window_, &win_w, &win_h);
  output_size(out_w, out_h);
  if (win_w <= 0 || win_h <= 0) return;
  const long long x = static_cast<long long>(event.button.x) * out_w / win_w;
  const long long y = static_cast<long long>(event.button.y) * out_h / win_h;
  const PixelRect r = picture_rect(out_w, out_h);
  if (!r.contains(static_cast<int>(x), static_cast<int>(y))) return;
  const int px = static_cast<int>((x - r.x) * kScreenWidth / r.w);
  const int py = static_cast<int>((y - r.y) * kScreenHeight / r.h);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].contains(px, py)) {
      push_key(Key::pick(static_cast<int>(i)));
      return;
    }
}

void SdlBackend::set_entries(std::span<const PixelRect> entries) {
  entries_.assign(entries.begin(), entries.end());
  ++entries_generation_;
  std::erase_if(keys_, [](Key key) { return key.is_pointer(); });
}

void SdlBackend::show_page(const PageKeys& page) {
  title_ = page.title.empty() ? std::string(kProgramTitle)
                              : std::string(kProgramTitle) + " - " + std::string(page.title);
  if (!title_changed_) SDL_SetWindowTitle(window_, base_title().c_str());
}

void SdlBackend::drain_events(const Screen& screen) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event, screen);
}

double SdlBackend::real_s() {
  return std::chrono::duration<double>(Clock::now() - start_steady_).count();
}

void SdlBackend::wait_event(double until_s, TimeCore::Wait /*why*/, const Screen& screen) {
  take_quit_signal();
  if (quit_) return;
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
  const auto sooner = [&](Clock::time_point t) { due = due ? std::min(*due, t) : t; };
  if (title_changed_) sooner(title_restore_);
  if (fit_check_at_) sooner(*fit_check_at_);
  if (recording_.recording()) sooner(recording_start_ + kLongestRecording);
  if (!due) return std::numeric_limits<double>::infinity();
  return std::chrono::duration<double>(*due - start_steady_).count();
}

void SdlBackend::paused_changed(bool /*paused*/) {
  if (!title_changed_) SDL_SetWindowTitle(window_, base_title().c_str());
}

bool SdlBackend::update_texture(SDL_Texture*& texture, int& w, int& h, int want_w, int want_h,
                                int access) {
  // The texture is shown one to one: no scaling by the renderer.
  if (texture && want_w == w && want_h == h) return true;
  SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, access, want_w, want_h);
  if (!made) return false;
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_NONE);
  if (texture) SDL_DestroyTexture(texture);
  texture = made;
  w = want_w;
  h = want_h;
  texture_valid_ = false;
  return true;
}

void SdlBackend::output_size(int& w, int& h) const {
  w = h = 0;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  } else if (const SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    w = surface->w;
    h = surface->h;
  }
}

std::vector<PixelRect> SdlBackend::take_changes(const Screen& screen, bool whole) {
  const Colour* pixels = screen.pixels().data();
  if (whole || screen.background() != shown_background_ || shown_pixels_.empty()) {
    shown_pixels_.assign(pixels,
                         pixels + static_cast<std::ptrdiff_t>(kScreenWidth) * kScreenHeight);
    return {{0, 0, scaler_->width(), scaler_->height()}};
  }
  std::vector<PixelRect> regions = changed_rects(shown_pixels_.data(), pixels);
  for (PixelRect& r : regions) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * kScreenWidth + r.x;
      std::memcpy(shown_pixels_.data() + at, pixels + at, static_cast<std::size_t>(r.w));
    }
    r = scaler_->reach(r);
  }
  std::erase_if(regions, [](const PixelRect& r) { return r.w <= 0 || r.h <= 0; });
  return regions;
}

void SdlBackend::note_shown(const Screen& screen) {
  texture_valid_ = true;
  shown_generation_ = screen.generation();
  shown_background_ = screen.background();
}

void SdlBackend::present_to_window(const Screen& screen, bool picture_changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
  // A new surface (the window changed size) holds nothing of the last picture.
  if (surface != shown_surface_) {
    shown_surface_ = surface;
    window_dirty_ = true;
  }
  const PixelRect r = picture_rect(surface->w, surface->h);
  if (r.w <= 0 || r.h <= 0) return;
  if (!scaler_ || scaler_->width() != r.w || scaler_->height() != r.h) {
    scaler_.emplace(r.w, r.h);
    window_dirty_ = true;
  }
  const bool whole = window_dirty_ || !texture_valid_;
  if (!picture_changed && !whole) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const std::vector<PixelRect> regions = take_changes(screen, whole);
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  // The palette in the window's own pixel layout: the scaler mixes each byte on its own.
  const auto argb = shown_colours(screen);
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] =
        SDL_MapRGB(surface->format, (argb[i] >> 16) & 0xFF, (argb[i] >> 8) & 0xFF, argb[i] & 0xFF);
  const int pitch_px = surface->pitch / 4;
  std::vector<SDL_Rect> sent;
  for (const PixelRect& region : regions) {
    auto* at = static_cast<std::uint32_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(r.y + region.y) * pitch_px + r.x + region.x;
    scaler_->scale(screen.pixels().data(), colours, at, pitch_px, region);
    // The rectangles of one band of rows go to the display as one.
    const SDL_Rect made{r.x + region.x, r.y + region.y, region.w, region.h};
    if (!sent.empty() && sent.back().y == made.y && sent.back().h == made.h) {
      SDL_Rect& band = sent.back();
      const int right = std::max(band.x + band.w, made.x + made.w);
      band.x = std::min(band.x, made.x);
      band.w = right - band.x;
    } else {
      sent.push_back(made);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (const auto mark = recording_.recording() ? recording_mark(r) : std::nullopt; mark && whole)
    SDL_FillRect(surface, &*mark, SDL_MapRGB(surface->format, 0xFF, 0x20, 0x20));
  note_shown(screen);
  if (whole)
    SDL_UpdateWindowSurface(window_);
  else if (!sent.empty())
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  window_dirty_ = false;
}

void SdlBackend::present_if_needed(const Screen& screen) {
  // A minimised or hidden window shows nothing: the picture is made again when it comes back.
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) return;
  if (!renderer_) {
    present_to_window(screen, screen.generation() != shown_generation_ ||
                                  screen.background() != shown_background_);
    return;
  }
  bool picture_changed = !texture_valid_ || screen.generation() != shown_generation_ ||
                         screen.background() != shown_background_;
  if (!picture_changed && !window_dirty_) return;
  int out_w = 0, out_h = 0;
  output_size(out_w, out_h);
  const PixelRect r = picture_rect(out_w, out_h);
  if (r.w <= 0 || r.h <= 0) return;
  // The picture is scaled here, by the same routine as everywhere else, and shown one to one.
  if (!update_texture(texture_, texture_w_, texture_h_, r.w, r.h, SDL_TEXTUREACCESS_STREAMING))
    return;  // shown again at the next change
  if (!scaler_ || scaler_->width() != r.w || scaler_->height() != r.h) {
    scaler_.emplace(r.w, r.h);
    texture_valid_ = false;
  }
  if (!texture_valid_) picture_changed = true;
  if (picture_changed) {
    // Only what the changed pixels reach is made again, when the rest of the texture stands.
    const Colour* pixels = screen.pixels().data();
    const std::vector<PixelRect> regions = take_changes(screen, !texture_valid_);
    if (!regions.empty()) {
      // One lock around them all (the texture keeps what lies between), each made in its place.
      int x0 = regions[0].x, y0 = regions[0].y, x1 = x0, y1 = y0;
      for (const PixelRect& region : regions) {
        x0 = std::min(x0, region.x);
        y0 = std::min(y0, region.y);
        x1 = std::max(x1, region.x + region.w);
        y1 = std::max(y1, region.y + region.h);
      }
      const SDL_Rect lock{x0, y0, x1 - x0, y1 - y0};
      void* data = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture_, &lock, &data, &pitch) != 0) {
        texture_valid_ = false;  // made whole at the next look
        return;
      }
      const int pitch_px = pitch / static_cast<int>(sizeof(std::uint32_t));
      const auto colours = shown_colours(screen);
      for (const PixelRect& region : regions)
        scaler_->scale(pixels, colours,
                       static_cast<std::uint32_t*>(data) +
                           static_cast<std::ptrdiff_t>(region.y - y0) * pitch_px + region.x - x0,
                       pitch_px, region);
      SDL_UnlockTexture(texture_);
    }
    note_shown(screen);
  }
  // A graphics card's back buffer starts undefined each frame; the software renderer's keeps
  // the bars until the window changes.
  if (!software_ || window_dirty_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect dest{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  if (const auto mark = recording_.recording() ? recording_mark(r) : std::nullopt) {
    SDL_SetRenderDrawColor(renderer_, 0xFF, 0x20, 0x20, 255);
    SDL_RenderFillRect(renderer_, &*mark);
  }
  SDL_RenderPresent(renderer_);
  window_dirty_ = false;
}

void SdlBackend::show_frame(const Screen& screen) {
  const auto now = Clock::now();
  drain_events(screen);
  if (fit_check_at_ && now >= *fit_check_at_) {
    fit_check_at_.reset();
    if (fit_window(window_)) window_dirty_ = true;
  }
  if (title_changed_ && now >= title_restore_) {
    SDL_SetWindowTitle(window_, base_title().c_str());
    title_changed_ = false;
  } else if (recording_.recording() && !title_changed_) {
    // The mark moves between the window and the title as the window changes size.
    if (const std::string title = base_title(); title != SDL_GetWindowTitle(window_))
      SDL_SetWindowTitle(window_, title.c_str());
  }
  if (recording_.recording()) {
    recording_.offer(
        screen,
        std::chrono::duration_cast<std::chrono::microseconds>(now - recording_start_).count());
    // A recording that cannot go on (a full disk) ends at once and says why.
    if (recording_.failed()) {
      const auto finished = recording_.finish();
      show_note(finished ? std::string("recording failed") : finished.error());
      window_dirty_ = true;  // the red mark goes
    } else if (now - recording_start_ >= kLongestRecording) {
      const std::string path = recording_.path();
      const auto finished = recording_.finish(screen);
      show_note(finished ? "recording stopped at 10 minutes, saved to " + path : finished.error());
      window_dirty_ = true;
    }
  }
  present_if_needed(screen);
}

void SdlBackend::present(const Screen& screen) {
  drain_events(screen);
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
  if (keys_.empty()) {
    if (idle)
      time_.idle_poll(screen);
    else
      time_.busy_poll(screen);
    check_quit();
  }
  if (keys_.empty()) return {};
  const Key key = keys_.front();
  keys_.pop_front();
  time_.key_taken();
  return key;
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

void SdlBackend::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  update_frame_period();
  window_dirty_ = true;
  // A window manager fills the screen (or gives the window back its size) within a moment;
  // where none did, the window is made to.
  fit_check_at_ = Clock::now() + kFitDelay;
}

void SdlBackend::save_shot(const Screen& screen) {
  const std::filesystem::path path = new_picture_path(".png");
  // The picture as shown, in its 4:3 shape, so that every viewer shows it unsquashed.
  std::string note;
  if (auto written = write_png_scaled(screen, kShotWidth, kShotHeight, path.string()); !written)
    note = written.error();
  else
    note = "saved " + path.string();
  show_note(note);
}

void SdlBackend::save_data(std::string_view page, const std::string& csv) {
  if (csv.empty()) {
    show_note("this page measures nothing to save");
    return;
  }
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = "voltwise-" + std::string(page) + "-" + stamp;
  const std::filesystem::path folder = documents_folder();
  std::filesystem::path path = folder / (stem + ".csv");
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
    path = folder / (stem + "-" + std::to_string(n) + ".csv");
  if (auto written = write_text_file(path.string(), csv, "the measured data"); !written)
    show_note(written.error());
  else
    show_note("saved " + path.string());
}

std::string SdlBackend::base_title() const {
  std::string title = title_;
  if (time_.paused()) title += " - paused";
  if (!recording_.recording()) return title;
  // Where the window has no room beside the picture for the red mark, the title shows it.
  int w = 0, h = 0;
  output_size(w, h);
  const bool mark_shown = recording_mark(picture_rect(w, h)).has_value();
  return (mark_shown ? "" : "\xE2\x97\x8F ") + title + " - recording";
}

void SdlBackend::say_status(const std::string& text) { show_note(text); }

void SdlBackend::show_note(const std::string& note) {
  SDL_SetWindowTitle(window_, (base_title() + " - " + note).c_str());
  title_changed_ = true;
  title_restore_ = Clock::now() + std::chrono::seconds(4);
}

void SdlBackend::toggle_recording(const Screen& screen) {
  if (recording_.recording()) {
    const std::string path = recording_.path();
    const auto finished = recording_.finish(screen);
    show_note(finished ? "recording saved to " + path : finished.error());
    window_dirty_ = true;  // the red mark goes
    return;
  }
  const std::filesystem::path path = new_picture_path(".gif");
  if (auto started = recording_.start(path.string()); !started) {
    show_note(started.error());
    return;
  }
  recording_start_ = Clock::now();
  recording_.offer(screen, 0);
  window_dirty_ = true;  // the red mark comes
  SDL_SetWindowTitle(window_, base_title().c_str());
  title_changed_ = false;
}

}  // namespace voltwise
