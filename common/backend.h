// What a platform gives the run-time: a place to show the framebuffer, key presses and a quit
// request, and the time. Everything else is the run-time's own, so every backend draws the
// same pixels.
#pragma once

#include <span>
#include <string>

#include "common/display/picture_scaling.h"
#include "common/display/quiet_polls.h"
#include "common/display/time_core.h"
#include "common/keys.h"
#include "common/measured_data.h"
#include "common/page_keys.h"
#include "common/screen.h"
#include "port/port.h"

namespace voltwise {

// Time: on the simulated bench (TimeBase::Bench) the clock is the page's own. It advances with
// the page's work (register accesses spend their time on it, and the page's own running time
// counts) and across the waits the page asks for (an idle poll, pace, sleep_until_s), but not
// while the backend presents a picture; the backend rests whenever that clock is ahead of the
// real one, so readings stay true in real time while the processor mostly sleeps. With a real
// device (TimeBase::Real) the clock is the real one and a loop runs as fast as it goes.
// True when the page's clock is its own (spent by accesses and the page's running, resting while
// ahead of the real clock): the bench and the live sources that keep what arrives with its time.
inline bool keeps_page_clock(TimeBase base) { return base != TimeBase::Real; }

class Backend : public BusClock {
 public:
  // Takes the next key, if any. `idle` is true when nothing was drawn and no port or timer was
  // touched since the last poll that found nothing: the page is only waiting, so the backend
  // may sleep until a key or the next display frame. May throw QuitRequested or ScriptEnded.
  virtual Key poll_key(const Screen& screen, bool idle) = 0;
  // True when a key is waiting to be taken; cheap enough for a sampling loop.
  virtual bool key_waiting() = 0;
  // The end of one pass of a moving page: waits for the next pass of the fixed rate and shows
  // the picture.
  virtual void pace(const Screen& screen) = 0;
  // Called often from loops that run flat out; shows the picture when a frame is due and rests
  // while the bench's time is ahead of the real clock.
  virtual void service(const Screen& screen) = 0;

  // One sentence for the status line (the window's title, the page's status line).
  virtual void say_status(const std::string& /*text*/) {}
  // The page now showing: its name and the keys it answers (the window title, on-screen keys).
  virtual void show_page(const PageKeys& /*page*/) {}
  // The entries a click or tap may choose, in picture pixels, in the list's order; none when no
  // list is waiting for keys. Pointer keys still waiting from an earlier list are dropped.
  virtual void set_entries(std::span<const PixelRect> /*entries*/) {}
  // The page has nothing to do until now_s() reaches t_s: rest until then, showing the picture
  // and taking keys meanwhile.
  virtual void sleep_until_s(const Screen& screen, double t_s) = 0;
  // Says a text now, at once (F2 reads the page): a screen reader's live region, the title.
  virtual void announce(std::string_view /*text*/) {}
  // Saves what the page measured (F8) as `voltwise-<page>-<time>.csv` where the user keeps
  // documents, and says where (or why it could not).
  virtual void save_data(std::string_view /*page*/, const std::string& /*csv*/) {}
  // What the page now showing has measured; kept here so that it outlives the program.
  MeasuredData& measured_data() { return measured_data_; }
  // The clock the port's time follows; told at every program start.
  virtual void use_time_base(TimeBase base) { time_base_ = base; }
  // The port a program uses, told at its start: the backend follows its clock and tells it when
  // its sampling must start afresh. forget_port() when the program ends.
  virtual void use_port(Port& port) { use_time_base(port.time_base()); }
  virtual void forget_port() {}
  // How many times the page's clock had to jump to the real one (a page put aside too long, a
  // pause on a live source): nothing sampled across a jump belongs to one measurement.
  virtual std::uint64_t clock_jumps() const { return 0; }

  // A poll from a loop that is busy (not idle) which the backend answers "no key" without being
  // asked: it said at its last look how many it may so answer before it must look again.
  bool quiet_poll() { return quiet_polls_.take(); }

 protected:
  TimeBase time_base_ = TimeBase::Real;
  MeasuredData measured_data_;
  // Set by a backend that knows no key can arrive and nothing falls due before a number of busy
  // polls; ended when the next poll must look.
  QuietPolls& quiet_polls() { return quiet_polls_; }

 private:
  QuietPolls quiet_polls_;
};

}  // namespace voltwise
