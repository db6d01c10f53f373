// The parallel port: byte reads and writes of the data and status registers.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace voltwise {

// Which clock a port's time follows.
enum class TimeBase {
  // The simulated bench's own time: it runs with the page (each register access spends its time
  // on it), so the backend may rest while that time is ahead of the real clock.
  Bench,
  // The real clock: something outside answers in real time (a real port, a board, a live sound
  // input), so the page samples it as fast as it goes.
  Real,
};

// Time as the bus sees it: the simulated bench reads the clock to drive its signals and spends
// the time a register access takes.
class BusClock {
 public:
  virtual ~BusClock() = default;
  // Seconds since local midnight.
  virtual double now_s() = 0;
  virtual void spend_us(double us) = 0;
  // An access that spends its time and then reads the clock, as the bench does at every read:
  // one call.
  virtual double spend_us_then_now_s(double us) {
    spend_us(us);
    return now_s();
  }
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
  // A device answers in real time unless it says otherwise.
  virtual TimeBase time_base() const { return TimeBase::Real; }
};

// The three base addresses a port index selects, as the pages show them.
inline constexpr const char* kPortTexts[3] = {"&H378", "&H278", "&H3BC"};
inline constexpr int kPortBases[3] = {0x378, 0x278, 0x3BC};

}  // namespace voltwise
