// A serial link to a device (a USB serial board, say): bytes in and out without waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/result.h"

namespace voltwise {

// The link failed or the device went away; the message names the device and what happened.
class SerialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SerialLink {
 public:
  virtual ~SerialLink() = default;
  // The bytes that have arrived, appended to `into`, without waiting. Throws SerialError when
  // the device has gone (hung up, unplugged).
  virtual void read_available(std::vector<std::uint8_t>& into) = 0;
  // When the link knows when the bytes came: read_available, and for each stretch of what it
  // appended, where the stretch ends (a count of the bytes appended) and how long ago it came.
  // A link that does not know gives no stretches: the bytes came since the last read.
  struct Arrival {
    std::size_t end = 0;
    double age_s = 0;
  };
  virtual void read_arrivals(std::vector<std::uint8_t>& into, std::vector<Arrival>& arrivals) {
    arrivals.clear();
    read_available(into);
  }
  // Hands bytes to the link without waiting; returns how many it took (fewer when its queue is
  // full). Throws SerialError when the device has gone.
  virtual std::size_t write_some(std::span<const std::uint8_t> bytes) = 0;
  // Waits until bytes arrive or `timeout_ms` passes (for start-up, never while a page runs).
  virtual void wait_readable(int timeout_ms) = 0;
  // The device's name, as the messages give it.
  virtual const std::string& name() const = 0;
};

#ifndef __EMSCRIPTEN__
// The speeds (baud) this system sets on a serial device, lowest first.
std::span<const int> serial_speeds();

// Opens a serial device raw, 8 data bits, no parity, one stop bit, at `baud`. The error line
// names the device and what to do.
Result<std::unique_ptr<SerialLink>> open_serial_device(const std::string& path, int baud);

// The USB serial devices under `dev_root` (normally "/dev") a board may sit on: ttyACM* first,
// then ttyUSB*, each in number order.
std::vector<std::string> serial_device_candidates(const std::string& dev_root);
#endif

}  // namespace voltwise
