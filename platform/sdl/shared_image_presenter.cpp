#include "platform/sdl/shared_image_presenter.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/display/packed_palette.h"

#ifdef VOLTWISE_HAVE_XSHM
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace voltwise {

#ifdef VOLTWISE_HAVE_XSHM

struct SharedImagePresenter::X {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  PixelLayout layout;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  bool attached = false;
  // The request after which the server has done with a staging area (see present()).
  std::array<unsigned long, kStagingAreas> staged_until{};
  std::array<bool, kStagingAreas> staged{};
};

namespace {

// Xlib tells of an error through one handler for the whole program, which gets nothing of its
// caller's: attaching a segment finds out through this whether the server could.
bool attach_failed = false;
int note_attach_error(Display* /*display*/, XErrorEvent* /*error*/) {
  attach_failed = true;
  return 0;
}

// Where a channel of eight bits in a row stands in a pixel.
std::optional<int> channel_shift(unsigned long mask) {
  if (mask == 0) return std::nullopt;
  const int shift = std::countr_zero(mask);
  if ((mask >> shift) != 0xFF) return std::nullopt;
  return shift;
}

std::uint32_t pixel_of(const PixelLayout& layout, std::uint32_t r, std::uint32_t g,
                       std::uint32_t b) {
  return r << layout.red_shift | g << layout.green_shift | b << layout.blue_shift | layout.opaque;
}

}  // namespace

std::unique_ptr<SharedImagePresenter> SharedImagePresenter::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr)
    return nullptr;
  auto x = std::make_unique<X>();
  x->display = info.info.x11.display;
  x->window = info.info.x11.window;
  if (!XShmQueryExtension(x->display)) return nullptr;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x->display, x->window, &attributes) == 0) return nullptr;
  const Visual* visual = attributes.visual;
  // (SDL gives its windows a direct-colour visual where there is one, with a colour map that
  // passes each channel on as it is: its own pixels are written as for true colour.)
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor))
    return nullptr;
  const auto red = channel_shift(visual->red_mask), green = channel_shift(visual->green_mask),
             blue = channel_shift(visual->blue_mask);
  if (!red || !green || !blue) return nullptr;
  x->visual = attributes.visual;
  x->depth = attributes.depth;
  // A depth of 32 has an alpha channel in the bits left over: every pixel opaque.
  const unsigned long colour_bits = visual->red_mask | visual->green_mask | visual->blue_mask;
  x->layout = PixelLayout{*red, *green, *blue,
                          x->depth == 32 ? static_cast<std::uint32_t>(~colour_bits) : 0u};
  x->gc = XCreateGC(x->display, x->window, 0, nullptr);
  if (x->gc == nullptr) return nullptr;
  std::unique_ptr<SharedImagePresenter> presenter(new SharedImagePresenter(window, std::move(x)));
  // Whether the server can share memory with the program shows only when a segment is attached.
  int w = 0, h = 0;
  presenter->output_size(w, h);
  if (!presenter->make_image(std::max(w, 1), std::max(h, 1))) return nullptr;
  return presenter;
}

SharedImagePresenter::SharedImagePresenter(SDL_Window* window, std::unique_ptr<X> x)
    : window_(window), x_(std::move(x)) {}

SharedImagePresenter::~SharedImagePresenter() {
  free_image();
  XFreeGC(x_->display, x_->gc);
}

bool SharedImagePresenter::make_image(int w, int h) {
  free_image();
  X& x = *x_;
  staging_rows_ = std::min(h, kStagingRows);
  const int image_h = h + kStagingAreas * staging_rows_;
  x.image = XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                            &x.segment, static_cast<unsigned>(w), static_cast<unsigned>(image_h));
  constexpr int kOwnOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  if (x.image == nullptr || x.image->bits_per_pixel != 32 || x.image->byte_order != kOwnOrder) {
    free_image();
    return false;
  }
  const auto bytes =
      static_cast<std::size_t>(x.image->bytes_per_line) * static_cast<std::size_t>(image_h);
  x.segment.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (x.segment.shmid < 0) {
    free_image();
    return false;
  }
  void* at = ::shmat(x.segment.shmid, nullptr, 0);
  // The segment goes when the last of the program and the server lets go of it.
  ::shmctl(x.segment.shmid, IPC_RMID, nullptr);
  if (at == reinterpret_cast<void*>(-1)) {
    free_image();
    return false;
  }
  x.segment.shmaddr = static_cast<char*>(at);
  x.segment.readOnly = False;
  x.image->data = x.segment.shmaddr;
  XSync(x.display, False);
  attach_failed = false;
  const XErrorHandler previous = XSetErrorHandler(note_attach_error);
  const Status attached = XShmAttach(x.display, &x.segment);
  XSync(x.display, False);
  XSetErrorHandler(previous);
  if (attached == 0 || attach_failed) {
    free_image();
    return false;
  }
  x.attached = true;
  x.staged = {};
  window_h_ = h;
  window_dirty_ = true;
  return true;
}

void SharedImagePresenter::free_image() {
  X& x = *x_;
  if (x.attached) {
    XShmDetach(x.display, &x.segment);
    x.attached = false;
  }
  // The server has done every put from the segment, and let go of it, before it goes.
  if (x.segment.shmaddr != nullptr) {
    XSync(x.display, False);
    ::shmdt(x.segment.shmaddr);
    x.segment.shmaddr = nullptr;
  }
  if (x.image != nullptr) {
    x.image->data = nullptr;  // the segment's, not Xlib's to free
    XDestroyImage(x.image);
    x.image = nullptr;
  }
  shown_.forget();
}

void SharedImagePresenter::output_size(int& w, int& h) const {
  w = h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
}

void SharedImagePresenter::present(const Screen& screen, RecordingMark mark) {
  if (fallback_) {
    fallback_->present(screen, mark);
    return;
  }
  X& x = *x_;
  int w = 0, h = 0;
  output_size(w, h);
  if (w <= 0 || h <= 0) return;
  // A new size: a new image, or where none can be made, the window's own pixels from now on.
  if ((x.image == nullptr || x.image->width != w || window_h_ != h) && !make_image(w, h)) {
    if (!SurfacePresenter::usable(window_)) return;
    fallback_.emplace(window_);
    fallback_->present(screen, mark);
    return;
  }
  const PixelRect r = picture_rect(w, h);
  if (r.w <= 0 || r.h <= 0) return;
  if (!scaler_ || scaler_->width() != r.w || scaler_->height() != r.h) {
    scaler_.emplace(r.w, r.h);
    window_dirty_ = true;
  }
  if (window_dirty_) shown_.forget();
  if (shown_.up_to_date(screen)) return;
  shown_.compare(screen);
  const bool whole = shown_.whole();
  auto* pixels = reinterpret_cast<std::uint32_t*>(x.image->data);
  const int pitch_px = x.image->bytes_per_line / 4;
  if (whole)
    std::fill_n(pixels, static_cast<std::size_t>(pitch_px) * h, pixel_of(x.layout, 0, 0, 0));
  const auto colours = packed_palette(screen.background(), x.layout);
  // A frame's changes are made side by side in a staging area below the window's rows, so that
  // making them writes a few rows of memory rather than a piece of each of hundreds of rows all
  // over the image (each row of those a page of its own, seldom in the cache), and put from
  // there. The areas take turns, and one is written again only once the server is known to have
  // done every put from it: the last area's frame asks for the completion event of its last put,
  // which tells of every put before it too (one event every few frames, which mostly comes while
  // the page still runs and so costs no wake-up of its own). Until then, and for what does not
  // fit, the changes are made in their places in the window's rows, which a later put of the same
  // place always follows.
  int area = -1;
  if (!whole) {
    const int a = next_area_;
    if (!x.staged[a] ||
        static_cast<long>(LastKnownRequestProcessed(x.display) - x.staged_until[a]) >= 0)
      area = a;
  }
  SideBySide staging(area < 0 ? 0 : w, area < 0 ? 0 : staging_rows_);
  staged_.clear();
  in_place_.clear();
  for (const PixelRect& region : shown_.reached(*scaler_)) {
    const Band at{r.x + region.x, r.y + region.y, region.w, region.h};
    const auto place = staging.place(at.w, at.h);
    const int sx = place ? place->first : at.x;
    const int sy = place ? window_h_ + area * staging_rows_ + place->second : at.y;
    scaler_->scale(screen.pixels().data(), colours,
                   pixels + static_cast<std::ptrdiff_t>(sy) * pitch_px + sx, pitch_px, region);
    if (place)
      staged_.push_back(Put{sx, sy, at});
    else if (image_whole_)
      // The window's rows hold the whole picture (nothing staged since it was last made whole
      // there): a gap between two changes is the picture as it stands, and a band goes as one.
      add_to_bands(in_place_, at);
    else
      in_place_.push_back(at);
  }
  if (const auto at = mark == RecordingMark::Shown ? recording_mark(r) : std::nullopt;
      at && whole) {
    const std::uint32_t red = pixel_of(x.layout, 0xFF, 0x20, 0x20);
    for (int y = at->y; y < std::min(at->y + at->h, h); ++y)
      std::fill_n(pixels + static_cast<std::ptrdiff_t>(y) * pitch_px + at->x,
                  std::max(0, std::min(at->w, w - at->x)), red);
  }
  shown_.keep(screen);
  if (whole) {
    in_place_.assign(1, Band{0, 0, w, h});
    image_whole_ = true;
  }
  for (const Band& b : in_place_)
    XShmPutImage(x.display, x.window, x.gc, x.image, b.x, b.y, b.x, b.y, static_cast<unsigned>(b.w),
                 static_cast<unsigned>(b.h), False);
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    const Put& p = staged_[i];
    const bool last = i + 1 == staged_.size();
    if (last) x.staged_until[area] = NextRequest(x.display);
    const bool tell = last && area == kStagingAreas - 1;
    XShmPutImage(x.display, x.window, x.gc, x.image, p.src_x, p.src_y, p.to.x, p.to.y,
                 static_cast<unsigned>(p.to.w), static_cast<unsigned>(p.to.h), tell ? True : False);
  }
  if (!staged_.empty()) {
    image_whole_ = false;
    x.staged[area] = true;
    next_area_ = (area + 1) % kStagingAreas;
  }
  // Sent at once, with nothing waited for.
  XFlush(x.display);
  window_dirty_ = false;
}

#else

struct SharedImagePresenter::X {};

std::unique_ptr<SharedImagePresenter> SharedImagePresenter::open(SDL_Window* /*window*/) {
  return nullptr;
}
SharedImagePresenter::SharedImagePresenter(SDL_Window* window, std::unique_ptr<X> x)
    : window_(window), x_(std::move(x)) {}
SharedImagePresenter::~SharedImagePresenter() = default;
bool SharedImagePresenter::make_image(int /*w*/, int /*h*/) { return false; }
void SharedImagePresenter::free_image() {}
void SharedImagePresenter::output_size(int& w, int& h) const { w = h = 0; }
void SharedImagePresenter::present(const Screen& /*screen*/, RecordingMark /*mark*/) {}

#endif

}  // namespace voltwise
