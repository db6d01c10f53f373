// The parallel port: byte reads and writes of the data and status registers.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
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
    // True when the clock keeps its time here, so that now_s() is its time without a call.
    bool counting() const { return limit_s > -std::numeric_limits<double>::infinity(); }
    double now_s() const { return origin_s + s; }
  };
  // The count ports spend on and the run-time reads a page's time from.
  BenchCount& bench_count() { return bench_count_; }
  const BenchCount& bench_count() const { return bench_count_; }

 protected:
  // Kept by the clock itself: it sets the origin and moves the limit.
  BenchCount bench_count_;
};

// An unreachable port: the message names the device and what to do about it.
class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One register access of a fixed sequence of them (the protocol of a device on the port, such as
// a serial converter's conversion): a write of `value` to, or a read of, the register `offset`
// (0 to 7: a port's own registers) above the sequence's base address.
struct PortStep {
  enum class Kind : std::uint8_t { Write, Read };
  Kind kind = Kind::Write;
  std::uint8_t offset = 0;
  std::uint8_t value = 0;

  static constexpr PortStep write(std::uint8_t offset, std::uint8_t value) {
    return {Kind::Write, offset, value};
  }
  static constexpr PortStep read(std::uint8_t offset) { return {Kind::Read, offset, 0}; }
};

class Port {
 public:
  virtual ~Port() = default;
  // A port is a device (or stands in front of one): never copied, and its held reads point into
  // itself.
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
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
  // A Trailing port that keeps every sample with its time and counts a gap for what a page passes
  // over (a live sound input): a page that rests after its share of a frame reads on where it
  // stopped. Otherwise its clock joins the real one after such a rest.
  virtual bool keeps_every_sample() const { return false; }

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
  const HeldRead& held_read() const { return *held_; }

  // The whole read, answered from held_read() when it holds: the same byte and the same time
  // spent as read(address).
  std::uint8_t read_held_or_call(int address) {
    const HeldRead& h = *held_;
    if (address == h.address) {
      BusClock::BenchCount& c = *h.count;
      const double s = c.s + h.step_s, t_s = c.origin_s + s;
      if (s < c.limit_s && t_s >= h.from_s && t_s <= h.until_s) {
        c.s = s;
        return h.value;
      }
    }
    return read(address);
  }

  // The accesses of `steps` one after another at `base` plus each one's offset, exactly as that
  // many calls of write() and read_held_or_call() make them: the same bytes in the same order,
  // the same time spent, the same reads held after. bytes[i] is what step i read; a write's byte
  // is left as it was. A port that can make its own accesses without a call each (the simulated
  // bench) does so here; any other makes them one by one.
  virtual void run_steps(int base, std::span<const PortStep> steps, std::span<std::uint8_t> bytes);

 protected:
  Port() = default;
  // What read(address) will answer without a call, from now on; hold_nothing() when the next
  // read must be made.
  void hold(const HeldRead& held) { own_held_ = held; }
  void hold_nothing() { own_held_.address = -1; }
  // The held read moves to `address` and `value`, for the same time as the one held last.
  void hold_value(int address, std::uint8_t value) {
    own_held_.address = address;
    own_held_.value = value;
  }
  // A port in front of `inner` offers the held reads `inner` offers.
  void share_held_reads(const Port& inner) { held_ = inner.held_; }

 private:
  HeldRead own_held_;
  const HeldRead* held_ = &own_held_;
};

inline void Port::run_steps(int base, std::span<const PortStep> steps,
                            std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PortStep& step = steps[i];
    if (step.kind == PortStep::Kind::Write)
      write(base + step.offset, step.value);
    else
      bytes[i] = read_held_or_call(base + step.offset);
  }
}

// A port in front of another (to log or record what goes through): everything it is asked is
// passed on, so a page sees the same bytes, the same time spent, the same clock and the same
// held reads as through the port itself. A read answered from the held reads never reaches the
// decorator's read(): a decorator adds to writes and to the port's events, not to reads. Steps
// (run_steps) go through its own write() and read(), one access at a time.
class PortDecorator : public Port {
 public:
  explicit PortDecorator(Port& inner) : inner_(inner) { share_held_reads(inner); }

  std::uint8_t read(int address) override { return inner_.read(address); }
  void write(int address, std::uint8_t value) override { inner_.write(address, value); }
  void page_ended() override { inner_.page_ended(); }
  TimeBase time_base() const override { return inner_.time_base(); }
  void restart_sampling() override { inner_.restart_sampling(); }
  std::uint64_t gaps() const override { return inner_.gaps(); }
  bool keeps_every_sample() const override { return inner_.keeps_every_sample(); }

 protected:
  Port& inner() { return inner_; }

 private:
  Port& inner_;
};

// The three base addresses a port index selects, as the pages show them.
inline constexpr const char* kPortTexts[3] = {"&H378", "&H278", "&H3BC"};
inline constexpr int kPortBases[3] = {0x378, 0x278, 0x3BC};

}  // namespace voltwise
