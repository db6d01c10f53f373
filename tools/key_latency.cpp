// Key-to-picture latency of a window: presses one key through the X test extension and times
// how long the window's picture takes to show its effect, read back with XGetImage.
//
//   key_latency WINDOW_ID KEYSYM [PRESSES]
//
// The window is first watched for a while without keys: pixels that change by themselves (moving
// waveforms, a counter's readings) are left out, so that on a moving page only what the key
// changes counts. Prints "MEDIAN/MAX" in milliseconds over the presses, or "-" when no press
// showed a change within a second. Used by tools/measure_pages.sh.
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
class Grabber {
 public:
  Grabber(Display* dpy, Window win) : dpy_(dpy), win_(win) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, win, &a) || !XShmQueryExtension(dpy)) return;
    img_ = XShmCreateImage(dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm_,
                           static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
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
    if (!img_ || !XShmGetImage(dpy_, win_, img_, 0, 0, AllPlanes)) return false;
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
  const KeySym sym = XStringToKeysym(argv[2]);
  const int presses = argc > 3 ? std::atoi(argv[3]) : 5;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "key_latency: cannot open the display\n");
    return 1;
  }
  if (sym == NoSymbol) {
    std::fprintf(stderr, "key_latency: no key named %s\n", argv[2]);
    return 1;
  }
  XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
  XSync(dpy, False);
  auto grabber_owner = std::make_unique<Grabber>(dpy, win);
  Grabber& grabber = *grabber_owner;
  const auto grab = [&](Display*, Window, Picture& p) { return grabber.grab(p); };

  // What moves by itself over a second and a half.
  Picture last, now;
  if (!grab(dpy, win, last)) return 1;
  std::vector<bool> moving(last.px.size(), false);
  for (const auto until = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < until;) {
    if (!grab(dpy, win, now) || now.px.size() != last.px.size()) return 1;
    for (std::size_t i = 0; i < now.px.size(); ++i)
      if (now.px[i] != last.px[i]) moving[i] = true;
    std::swap(last, now);
  }

  std::vector<double> ms;
  for (int n = 0; n < presses; ++n) {
    if (!grab(dpy, win, last)) return 1;
    const auto start = Clock::now();
    press(dpy, sym);
    for (;;) {
      if (!grab(dpy, win, now) || now.px.size() != last.px.size()) return 1;
      bool changed = false;
      for (std::size_t i = 0; i < now.px.size() && !changed; ++i)
        changed = !moving[i] && now.px[i] != last.px[i];
      const double elapsed_ms =
          std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (changed) {
        ms.push_back(elapsed_ms);
        break;
      }
      if (elapsed_ms > 1000) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  if (ms.empty()) {
    grabber_owner.reset();
    XCloseDisplay(dpy);
    std::printf("-\n");
    return 0;
  }
  grabber_owner.reset();
  XCloseDisplay(dpy);
  std::sort(ms.begin(), ms.end());
  std::printf("%.0f/%.0f\n", ms[ms.size() / 2], ms.back());
  return 0;
}
