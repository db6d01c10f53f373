/*
 * Turns a serial byte stream into typed messages and builds the byte sequences sent the other way.
 * The parser takes one byte at a time and gives a message only on the byte that completes it.
 * Bytes with the high bit set are commands and the rest are data, so a new command can always be
 * told from the middle of an old message. System-exclusive bytes are gathered until their end
 * byte, then decoded in one go.
 */
#include "port/firmata_protocol.h"

namespace voltwise::firmata {

namespace {

constexpr std::uint8_t kDigitalMessage = 0x90;
constexpr std::uint8_t kAnalogMessage = 0xE0;
constexpr std::uint8_t kReportAnalog = 0xC0;
constexpr std::uint8_t kReportDigital = 0xD0;
constexpr std::uint8_t kSetPinMode = 0xF4;
constexpr std::uint8_t kReportVersion = 0xF9;
constexpr std::uint8_t kStartSysex = 0xF0;
constexpr std::uint8_t kEndSysex = 0xF7;

constexpr std::uint8_t kAnalogMappingQuery = 0x69;
constexpr std::uint8_t kAnalogMappingResponse = 0x6A;
constexpr std::uint8_t kCapabilityQuery = 0x6B;
constexpr std::uint8_t kCapabilityResponse = 0x6C;
constexpr std::uint8_t kReportFirmware = 0x79;
constexpr std::uint8_t kSamplingInterval = 0x7A;

// Data bytes that follow a command, or -1 for commands whose messages are not read.
int data_length(std::uint8_t command) {
  // The low four bits of these commands carry a port or channel, so they are masked off before
  // comparing.
  switch (command & 0xF0) {
    case kDigitalMessage:
    case kAnalogMessage: return 2;
    case kReportAnalog:
    case kReportDigital: return 1;
    default: break;
  }
  if (command == kReportVersion || command == kSetPinMode) return 2;
  return -1;
}

std::uint8_t low7(int v) { return static_cast<std::uint8_t>(v & 0x7F); }

}  // namespace

std::optional<Message> Parser::feed(std::uint8_t byte) {
  if (in_sysex_) {
    // Tested before the high-bit check, because the end byte has that bit set too and would count
    // as an interruption.
    if (byte == kEndSysex) {
      in_sysex_ = false;
      return finish_sysex();
    }
    if (byte & 0x80) {
      in_sysex_ = false;  // cut short: drop it and take the new command below
    } else {
      if (sysex_.size() < kMaxSysex)
        sysex_.push_back(byte);
      else
        sysex_overflow_ = true;
      // Bytes past the limit are dropped, but the flag stays set so that finish_sysex rejects the
      // whole message rather than decoding a truncated one.
      return std::nullopt;
    }
  }
  if (byte & 0x80) {
    if (byte == kStartSysex) {
      in_sysex_ = true;
      sysex_overflow_ = false;
      sysex_.clear();
      command_ = 0;
      return std::nullopt;
    }
    // An unread command leaves 0 here, so its data bytes are ignored as noise.
    command_ = data_length(byte) > 0 ? byte : 0;
    have_ = 0;
    return std::nullopt;
  }
  if (command_ == 0) return std::nullopt;  // a data byte with no command: noise
  data_[have_++] = byte;
  if (have_ < data_length(command_)) return std::nullopt;
  const std::uint8_t command = command_;
  // Low seven bits come first: 0xE3 0x05 0x02 gives channel 3, value 5 + 2 * 128 = 261. After a
  // one-byte command data_[1] is stale, but no report is made from it.
  const int value = data_[0] | (data_[1] << 7);
  have_ = 0;
  command_ = 0;
  switch (command & 0xF0) {
    case kDigitalMessage: return DigitalPortReport{command & 0x0F, value & 0xFF};
    case kAnalogMessage: return AnalogReport{command & 0x0F, value};
    default: break;
  }
  if (command == kReportVersion) return VersionReport{data_[0], data_[1]};
  return std::nullopt;
}

std::optional<Message> Parser::finish_sysex() {
  if (sysex_overflow_ || sysex_.empty()) return std::nullopt;
  const std::uint8_t id = sysex_[0];
  const std::size_t n = sysex_.size();
  if (id == kReportFirmware && n >= 3) {
    FirmwareReport r{sysex_[1], sysex_[2], {}};
    // A name character takes two bytes; an unpaired last byte is ignored.
    for (std::size_t i = 3; i + 1 < n; i += 2)
      r.name.push_back(static_cast<char>(sysex_[i] | (sysex_[i + 1] << 7)));
    return r;
  }
  if (id == kCapabilityResponse) {
    // Per pin: pairs of mode and resolution, then 0x7F.
    CapabilityReport r;
    std::uint32_t modes = 0;
    for (std::size_t i = 1; i < n;) {
      if (sysex_[i] == 0x7F) {
        r.modes.push_back(modes);
        modes = 0;
        ++i;
        continue;
      }
      if (i + 1 >= n) return std::nullopt;  // a mode without its resolution
      // Shifting a 32-bit value by 32 or more is undefined, so higher modes are left out.
      if (sysex_[i] < 32) modes |= 1u << sysex_[i];
      i += 2;
    }
    return r;
  }
  if (id == kAnalogMappingResponse) {
    AnalogMappingReport r;
    for (std::size_t i = 1; i < n; ++i) r.channel.push_back(sysex_[i] == 0x7F ? -1 : sysex_[i]);
    return r;
  }
  return std::nullopt;
}

Bytes query_version() { return {kReportVersion}; }
Bytes query_firmware() { return {kStartSysex, kReportFirmware, kEndSysex}; }
Bytes query_capabilities() { return {kStartSysex, kCapabilityQuery, kEndSysex}; }
Bytes query_analog_mapping() { return {kStartSysex, kAnalogMappingQuery, kEndSysex}; }
Bytes set_pin_mode(int pin, int mode) { return {kSetPinMode, low7(pin), low7(mode)}; }
// The eighth pin's level travels in the second data byte: port 1 with levels 0x81 gives 0x91 0x01
// 0x01.
Bytes digital_port(int port, int levels) {
  return {static_cast<std::uint8_t>(kDigitalMessage | (port & 0x0F)), low7(levels),
          low7(levels >> 7)};
}
Bytes report_digital(int port, bool on) {
  return {static_cast<std::uint8_t>(kReportDigital | (port & 0x0F)),
          on ? std::uint8_t{1} : std::uint8_t{0}};
}
Bytes report_analog(int channel, bool on) {
  return {static_cast<std::uint8_t>(kReportAnalog | (channel & 0x0F)),
          on ? std::uint8_t{1} : std::uint8_t{0}};
}
Bytes sampling_interval(int ms) {
  // Fourteen bits are sent, so 1000 ms becomes 0x68 0x07, and anything above 16383 loses its upper
  // bits.
  return {kStartSysex, kSamplingInterval, low7(ms), low7(ms >> 7), kEndSysex};
}

}  // namespace voltwise::firmata
