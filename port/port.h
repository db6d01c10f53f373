// The parallel port: byte reads and writes of the data and status registers.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace voltwise {

// Which clock a port's time follows.
enum class TimeBase {
  // The simulated bench's own time: it runs with the page (each register access spends its time
  // on it), so the backend may rest while that time is ahead of the real clock.
  Bench,
  // The real clock: something outside answers in real time and its levels cannot be kept (a
  // real parallel port), so the page samples it as fast as it goes.
  Real,
  // A live source that keeps what arrives with its time (a board, a sound input, a recording
  // played live): the page's clock is kept as the bench's is (spent by accesses and by the page's
  // running, never ahead of the real clock), and the port answers each read at the page's time
  // minus its own fixed lag, from what it kept.
  Trailing,
};

// Time as the bus sees it: the simulated bench reads the clock to drive its signals and spends
// the time a register access takes.
class BusClock {
 public:
  virtual ~BusClock() = default;
  // Seconds since local midnight.
  virtual double now_s() = 0;
  virtual void spend_us(double us) = 0;
  // The real clock on now_s()'s axis (seconds since local midnight): where a live source stamps
  // what arrives. A clock that is the real one answers now_s().
  virtual double real_now_s() { return now_s(); }
  // An access that spends its time and then reads the clock, as the bench does at every read:
  // one call.
  virtual double spend_us_then_now_s(double us) {
    spend_us(us);
    return now_s();
  }

  // Bench time a port may spend itself, without a call: a clock whose time follows the bench
  // keeps its seconds here. now_s() is then origin_s + s, and an access of `us` microseconds
  // adds us * 1e-6 to s. A port may do that itself as long as s stays below limit_s, the point
  // at which the clock must be told. A clock on the real time (or one that counts its own way)
  // keeps limit_s at minus infinity, so every access goes through spend_us.
  struct BenchCount {
    double origin_s = 0;
    double s = 0;
    double limit_s = -std::numeric_limits<double>::infinity();

    // Spends `step_s` if that stays below the limit; false when the clock must be called.
    bool spend(double step_s) {
      const double next = s + step_s;
      if (!(next < limit_s)) return false;
      s = next;
      return true;
    }
  };
  BenchCount bench_count;
};

// An unreachable port: the message names the device and what to do about it.
class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Port {
 public:
  virtual ~Port() = default;
  virtual std::uint8_t read(int address) = 0;
  virtual void write(int address, std::uint8_t value) = 0;
  // The page that used the port has ended (the program switches or ends): what only a page
  // needs stops (a board's converter reports).
  virtual void page_ended() {}
  // A device answers in real time unless it says otherwise.
  virtual TimeBase time_base() const { return TimeBase::Real; }
  // The page's clock had to jump (a pause ended on a Trailing source, or the page fell further
  // behind than the real clock allows): what the port kept is dropped and sampling starts afresh.
  virtual void restart_sampling() {}
  // How many times what the port answered had a gap (it fell behind its buffer, or
  // restart_sampling): a page that measures over time starts again when this changes.
  virtual std::uint64_t gaps() const { return 0; }

  // A read the caller may answer itself, without a call: a sampling loop reads the same
  // register many times while nothing on the port changes. Reading `address` gives `value` as
  // long as spending `step_s` on `count` succeeds and leaves the clock's time (count->origin_s +
  // count->s) within [from_s, until_s]. A port that offers none keeps address at -1.
  struct HeldRead {
    int address = -1;
    std::uint8_t value = 0;
    double step_s = 0;
    double from_s = 0, until_s = -1;
    BusClock::BenchCount* count = nullptr;
  };
  const HeldRead& held_read() const { return held_; }

  // The whole read, answered from held_read() when it holds: the same byte and the same time
  // spent as read(address).
  std::uint8_t read_held_or_call(int address) {
    if (address == held_.address) {
      BusClock::BenchCount& c = *held_.count;
      const double s = c.s + held_.step_s, t_s = c.origin_s + s;
      if (s < c.limit_s && t_s >= held_.from_s && t_s <= held_.until_s) {
        c.s = s;
        return held_.value;
      }
    }
    return read(address);
  }

 protected:
  HeldRead held_;
};

// The three base addresses a port index selects, as the pages show them.
inline constexpr const char* kPortTexts[3] = {"&H378", "&H278", "&H3BC"};
inline constexpr int kPortBases[3] = {0x378, 0x278, 0x3BC};

}  // namespace voltwise
