// The simulated bench: what stands on the port when no real one is used. Signal sources drive the
// five input lines at their true levels (the status register inverts input 4, as the hardware
// does), every write to a data register is recorded, and each register access takes a settable
// time on the bus clock.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/port.h"

namespace voltwise {

struct SignalSource {
  enum class Kind { Low, High, Square };
  Kind kind = Kind::Low;
  double hz = 0;
};

struct AnalogueSource {
  enum class Kind { Sine, Triangle, Dc };
  Kind kind = Kind::Sine;
  double hz = 1;
  int code = 0;  // for Dc, 0 to 255
};

struct SimSettings {
  std::array<SignalSource, 5> inputs{};
  AnalogueSource adc{};
  double access_us = 1.0;

  // Comma-separated settings: in0=low|high|square:HZ (in0 to in4),
  // adc=sine:HZ|triangle:HZ|dc:CODE, access_us=N. Settings not given keep their defaults.
  // Returns an error naming the bad setting, or nothing.
  std::optional<std::string> apply(std::string_view text);
  static SimSettings defaults();
};

class SimBench : public Port {
 public:
  SimBench(SimSettings settings, BusClock& clock);
  std::uint8_t read(int address) override;
  void write(int address, std::uint8_t value) override;

  // The level an input line has at time t (true level, before the register's inversion).
  bool input_level(int line, double t_s) const;
  // The status register byte at time t, as the pages read it.
  std::uint8_t status_byte(double t_s) const;
  const SimSettings& settings() const { return settings_; }
  struct Write {
    int address;
    std::uint8_t value;
  };
  // The most recent writes, oldest first (the record keeps the last kWriteRecord).
  const std::deque<Write>& writes() const { return writes_; }
  static constexpr std::size_t kWriteRecord = 4096;
  std::uint8_t data_register(int base) const;

 private:
  SimSettings settings_;
  BusClock& clock_;
  std::deque<Write> writes_;
  std::array<std::uint8_t, 3> data_{};
};

}  // namespace voltwise
