// Key-to-picture latency of a window: presses one key through the X test extension and times
// how long the window's picture takes to show its effect, read back with XGetImage.
//
//   key_latency WINDOW_ID KEYSYM[,KEYSYM...] [PRESSES]
//
// Several keys are pressed in turn (plus,minus: a setting that goes up and down again, so that
// each press changes its digit even where one key alone would stop at the end of its range).
// The window is first watched for a while without keys: pixels that change by themselves (moving
// waveforms, a counter's readings) are left out, so that on a moving page only what the key
// changes counts. A first press finds where the key's change shows, and what of it lasts (a
// digit, not a sweep that starts again and moves on); the presses that are timed then read back
// only that part of the window, so each look takes a fraction of a millisecond.
// Prints "MEDIAN/MAX ±RESOLUTION" in milliseconds over the timed presses (the resolution is the
// longest time between two looks), or "-" when no press showed a change within a second. Used by
// tools/measure_pages.sh.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
};

// Reads the window back through shared memory (a plain XGetImage of a large window takes
// several milliseconds, which would blur the figures).
struct Area {
  int x = 0, y = 0, w = 0, h = 0;  // w = 0: the whole window
};

class Grabber {
 public:
  Grabber(Display* dpy, Window win, Area area = {}) : dpy_(dpy), win_(win), area_(area) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, win, &a) || !XShmQueryExtension(dpy)) return;
    if (area_.w == 0) area_ = {0, 0, a.width, a.height};
    img_ = XShmCreateImage(dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm_,
                           static_cast<unsigned>(area_.w), static_cast<unsigned>(area_.h));
    if (!img_) return;
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(img_->bytes_per_line * img_->height),
                        IPC_CREAT | 0600);
    shm_.shmaddr = img_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(dpy, &shm_);
    XSync(dpy, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
  }
  ~Grabber() {
    if (!img_) return;
    XShmDetach(dpy_, &shm_);
    XDestroyImage(img_);
    shmdt(shm_.shmaddr);
  }
  bool grab(Picture& out) {
    if (!img_ || !XShmGetImage(dpy_, win_, img_, area_.x, area_.y, AllPlanes)) return false;
    out.w = img_->width;
    out.h = img_->height;
    out.px.resize(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h));
    for (int y = 0; y < out.h; ++y) {
      std::uint32_t* row =
          out.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.w);
      if (img_->bits_per_pixel == 32)
        std::memcpy(row, img_->data + static_cast<std::ptrdiff_t>(y) * img_->bytes_per_line,
                    sizeof(std::uint32_t) * static_cast<std::size_t>(out.w));
      else
        for (int x = 0; x < out.w; ++x) row[x] = static_cast<std::uint32_t>(XGetPixel(img_, x, y));
    }
    return true;
  }

 private:
  Display* dpy_;
  Window win_;
  Area area_;
  XShmSegmentInfo shm_{};
  XImage* img_ = nullptr;
};

void press(Display* dpy, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  // A symbol on the shifted level of its key needs Shift held.
  const bool shifted = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym;
  const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
  XFlush(dpy);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: key_latency WINDOW_ID KEYSYM [PRESSES]\n");
    return 2;
  }
  const Window win = std::strtoul(argv[1], nullptr, 0);
  std::vector<KeySym> syms;
  for (const char* name = argv[2];;) {
    const char* comma = std::strchr(name, ',');
    const std::string one = comma ? std::string(name, comma) : std::string(name);
    syms.push_back(XStringToKeysym(one.c_str()));
    if (syms.back() == NoSymbol) {
      std::fprintf(stderr, "key_latency: no key named %s\n", one.c_str());
      return 1;
    }
    if (!comma) break;
    name = comma + 1;
  }
  std::size_t pressed = 0;
  const int presses = argc > 3 ? std::atoi(argv[3]) : 5;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "key_latency: cannot open the display\n");
    return 1;
  }
  XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
  XSync(dpy, False);

  // What moves by itself over a second and a half (and later, after the first press).
  Picture last, now;
  std::vector<bool> moving;
  const auto watch = [&](Grabber& whole, int ms) {
    if (!whole.grab(last)) return false;
    moving.resize(last.px.size(), false);
    for (const auto until = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < until;) {
      if (!whole.grab(now) || now.px.size() != last.px.size()) return false;
      for (std::size_t i = 0; i < now.px.size(); ++i)
        if (now.px[i] != last.px[i]) moving[i] = true;
      std::swap(last, now);
    }
    return true;
  };
  {
    Grabber whole(dpy, win);
    if (!watch(whole, 1500)) return 1;
  }
  const int window_w = last.w;

  // Presses the key and waits for a change in what `grabber` reads of `area` that is not one of
  // the moving pixels. Gives the milliseconds, or a negative number after a second without one;
  // `changed` gets the changed pixels' bounds and `worst_look_ms` the longest time between looks.
  const auto timed_press = [&](Grabber& grabber, const Area& area, Area& changed,
                               double& worst_look_ms) -> double {
    if (!grabber.grab(last)) return -2;
    const auto start = Clock::now();
    auto look = start;
    press(dpy, syms[pressed++ % syms.size()]);
    for (;;) {
      if (!grabber.grab(now) || now.px.size() != last.px.size()) return -2;
      const auto at = Clock::now();
      worst_look_ms =
          std::max(worst_look_ms, std::chrono::duration<double, std::milli>(at - look).count());
      look = at;
      int x0 = now.w, y0 = now.h, x1 = -1, y1 = -1;
      for (int y = 0; y < now.h; ++y)
        for (int x = 0; x < now.w; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(now.w) +
                                static_cast<std::size_t>(x);
          const std::size_t in_window =
              static_cast<std::size_t>(area.y + y) * static_cast<std::size_t>(window_w) +
              static_cast<std::size_t>(area.x + x);
          if (moving[in_window] || now.px[i] == last.px[i]) continue;
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      const double elapsed_ms = std::chrono::duration<double, std::milli>(at - start).count();
      if (x1 >= 0) {
        changed = {area.x + x0, area.y + y0, x1 - x0 + 1, y1 - y0 + 1};
        return elapsed_ms;
      }
      if (elapsed_ms > 1000) return -1;
    }
  };

  // The first press, on the whole window, finds where the key's change shows; of that, the
  // part that lasts is what the timed presses watch (what goes on moving is left out).
  Area where{};
  double unused_ms = 0;
  {
    Grabber whole(dpy, win);
    Picture before;
    if (!whole.grab(before)) return 1;
    const double first = timed_press(whole, Area{0, 0, last.w, last.h}, where, unused_ms);
    if (first == -2) return 1;
    if (first < 0) {
      XCloseDisplay(dpy);
      std::printf("-\n");
      return 0;
    }
    if (!watch(whole, 1000) || last.px.size() != before.px.size()) return 1;
    int x0 = last.w, y0 = last.h, x1 = -1, y1 = -1;
    // Over the whole window: the first look may have caught the display half-way through the
    // frame, before the part that lasts.
    for (int y = 0; y < last.h; ++y)
      for (int x = 0; x < last.w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(last.w) +
                              static_cast<std::size_t>(x);
        if (moving[i] || last.px[i] == before.px[i]) continue;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    if (x1 >= 0) where = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::vector<double> ms;
  double resolution_ms = 0;
  {
    Grabber part(dpy, win, where);
    for (int n = 0; n < presses; ++n) {
      Area changed{};
      const double t = timed_press(part, where, changed, resolution_ms);
      if (t == -2) return 1;
      if (t >= 0) ms.push_back(t);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  XCloseDisplay(dpy);
  if (ms.empty()) {
    std::printf("-\n");
    return 0;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.1f/%.1f ±%.2f\n", ms[ms.size() / 2], ms.back(), resolution_ms);
  return 0;
}
