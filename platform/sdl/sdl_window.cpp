#include "platform/sdl/sdl_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/handle.h"
#include "platform/sdl/shared_image_presenter.h"
#include "platform/sdl/surface_presenter.h"
#include "platform/sdl/texture_presenter.h"
#include "platform/sdl/window_fit.h"
#include "platform/sdl/window_icon.h"

namespace voltwise {

namespace {

struct SurfaceFreer {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

constexpr const char* kWindowClass = "voltwise";

// How long a window manager is given to make a fullscreen window fill the screen.
constexpr auto kFitDelay = std::chrono::milliseconds(300);

// The smallest window; the picture still shows every row and column, blended.
constexpr int kMinimumWidth = 160, kMinimumHeight = 120;

// The window's first size: the largest 4:3 picture in seven eighths of the usable desktop, which
// leaves room for the window's frame and the desktop's panels (1366 x 768 gives 896 x 672).
void initial_size(int& w, int& h) {
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const PixelRect r = picture_rect(usable.w * 7 / 8, usable.h * 7 / 8);
  w = std::max(r.w, kMinimumWidth);
  h = std::max(r.h, kMinimumHeight);
}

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

// Without a graphics card the picture is scaled straight into the window's own pixels
// (surface_presenter.h): no renderer copies the whole picture each frame.
constexpr Uint32 kDirectToWindow = ~Uint32{0};

struct WindowParts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // Without a renderer, on an X display that shares memory with the program.
  std::unique_ptr<SharedImagePresenter> shared_image;
  void destroy() {
    shared_image.reset();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    *this = {};
  }
};

WindowParts make_window(const std::string& title, Uint32 renderer_flags) {
  WindowParts parts;
  int w = 0, h = 0;
  initial_size(w, h);
  parts.window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!parts.window) return parts;
  if (renderer_flags == kDirectToWindow) {
    parts.shared_image = SharedImagePresenter::open(parts.window);
    if (parts.shared_image || SurfacePresenter::usable(parts.window)) return parts;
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

Result<std::unique_ptr<SdlWindow>> SdlWindow::open(const std::string& title) {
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
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return fail("cannot open a window" + display_named() + " (" +
                (no_desktop ? std::string("no display: DISPLAY and WAYLAND_DISPLAY are not set")
                            : std::string(SDL_GetError())) +
                "); without a display, run the programs with voltwise-headless");
  // With no display SDL falls back to its invisible drivers; a suite nobody can see would wait for
  // keys forever. They stay available to someone who asks for them by name.
  if (!driver_chosen) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy") {
      SDL_Quit();
      return fail(
          "cannot open a window (no display found); without a display, run the programs with "
          "voltwise-headless");
    }
  }
  // A renderer the user chose (SDL_RENDER_DRIVER) is kept as it is. Without a graphics card
  // OpenGL could only be emulated on the processor, so the picture goes straight into the
  // window's pixels at once and the OpenGL libraries are never loaded.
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
    // The message is made first: it quotes SDL's own, which the clean-up would clear.
    Error failed{"cannot open a window" + display_named() + " (" + SDL_GetError() +
                 "); without a display, run the programs with voltwise-headless"};
    parts.destroy();
    SDL_Quit();
    return failed;
  }
  SDL_SetWindowMinimumSize(parts.window, kMinimumWidth, kMinimumHeight);
  if (const UniqueHandle<SDL_Surface*, SurfaceFreer> icon(make_window_icon()); icon)
    SDL_SetWindowIcon(parts.window, icon.get());
  SDL_ShowWindow(parts.window);
  SDL_StartTextInput();
  // Without a renderer (none could be made, or none is wanted) the window's pixels are written.
  std::unique_ptr<Presenter> presenter;
  if (parts.renderer)
    presenter = std::make_unique<TexturePresenter>(parts.renderer, parts.texture);
  else if (parts.shared_image)
    presenter = std::move(parts.shared_image);
  else
    presenter = std::make_unique<SurfacePresenter>(parts.window);
  auto window = std::unique_ptr<SdlWindow>(new SdlWindow(parts.window, std::move(presenter)));
  window->title_ = title;
  return window;
}

SdlWindow::SdlWindow(SDL_Window* window, std::unique_ptr<Presenter> presenter)
    : window_(window), presenter_(std::move(presenter)), connection_(window) {}

SdlWindow::~SdlWindow() {
  presenter_.reset();  // the renderer goes before its window
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

PixelRect SdlWindow::picture_area() const {
  int w = 0, h = 0;
  presenter_->output_size(w, h);
  return picture_rect(w, h);
}

void SdlWindow::to_output(int x, int y, long long& out_x, long long& out_y) const {
  // Window coordinates in the output's pixels (they differ on high-density displays).
  int win_w = 0, win_h = 0, w = 0, h = 0;
  SDL_GetWindowSize(window_, &win_w, &win_h);
  presenter_->output_size(w, h);
  out_x = out_y = -1;
  if (win_w <= 0 || win_h <= 0) return;
  out_x = static_cast<long long>(x) * w / win_w;
  out_y = static_cast<long long>(y) * h / win_h;
}

bool SdlWindow::hidden() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

int SdlWindow::refresh_hz() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 20 &&
      mode.refresh_rate <= 500)
    return mode.refresh_rate;
  return 60;
}

void SdlWindow::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  presenter_->redraw();
  // A window manager fills the screen (or gives the window back its size) within a moment;
  // where none did, the window is made to.
  fit_check_at_ = std::chrono::steady_clock::now() + kFitDelay;
}

bool SdlWindow::check_fit(std::chrono::steady_clock::time_point now) {
  if (!fit_check_at_ || now < *fit_check_at_) return false;
  fit_check_at_.reset();
  return fit_window(window_);
}

void SdlWindow::set_title(const std::string& title) {
  if (title == title_) return;
  SDL_SetWindowTitle(window_, title.c_str());
  title_ = title;
}

}  // namespace voltwise
