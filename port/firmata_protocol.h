// The Firmata protocol, as StandardFirmata speaks it over a serial link: the messages a board
// sends (parsed byte by byte) and the ones sent to it (encoded).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace voltwise::firmata {

// Pin modes.
inline constexpr int kModeInput = 0x00;
inline constexpr int kModeOutput = 0x01;
inline constexpr int kModeAnalog = 0x02;
inline constexpr int kModeInputPullup = 0x0B;

struct VersionReport {
  int major = 0;
  int minor = 0;
};
struct FirmwareReport {
  int major = 0;
  int minor = 0;
  std::string name;
};
// For each pin, the modes it supports, one bit each (bit m for mode m).
struct CapabilityReport {
  std::vector<std::uint32_t> modes;
};
// For each pin, its analogue channel, or -1.
struct AnalogMappingReport {
  std::vector<int> channel;
};
// The levels of one port's eight pins (bit b is pin 8 × port + b).
struct DigitalPortReport {
  int port = 0;
  int levels = 0;
};
struct AnalogReport {
  int channel = 0;
  int value = 0;
};
using Message = std::variant<VersionReport, FirmwareReport, CapabilityReport, AnalogMappingReport,
                             DigitalPortReport, AnalogReport>;

// Reads the board's byte stream. A message cut short by a new command byte is dropped, so the
// parser finds its way back after noise or a lost byte; system-exclusive messages it does not
// know, and over-long ones, are skipped.
class Parser {
 public:
  std::optional<Message> feed(std::uint8_t byte);

 private:
  std::optional<Message> finish_sysex();

  static constexpr std::size_t kMaxSysex = 4096;
  std::uint8_t command_ = 0;  // 0: none
  std::uint8_t data_[2] = {};
  int have_ = 0;
  bool in_sysex_ = false;
  bool sysex_overflow_ = false;
  std::vector<std::uint8_t> sysex_;
};

// Messages to the board.
using Bytes = std::vector<std::uint8_t>;
Bytes query_version();
Bytes query_firmware();
Bytes query_capabilities();
Bytes query_analog_mapping();
Bytes set_pin_mode(int pin, int mode);
Bytes digital_port(int port, int levels);
Bytes report_digital(int port, bool on);
Bytes report_analog(int channel, bool on);
Bytes sampling_interval(int ms);

}  // namespace voltwise::firmata
