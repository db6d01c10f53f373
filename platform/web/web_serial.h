// A board on a serial port the user chose in the browser (Web Serial): the bytes go through the
// page's streams (web_serial.js), the Firmata conversation is the native build's own
// (port/firmata.*).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "port/firmata.h"
#include "port/serial.h"

namespace voltwise {

// The port the page opened, as a serial link. The page hands bytes over only while the program
// yields to the browser.
class WebSerialLink : public SerialLink {
 public:
  WebSerialLink();
  void read_available(std::vector<std::uint8_t>& into) override;
  // Each piece as the page stamped it when it came.
  void read_arrivals(std::vector<std::uint8_t>& into, std::vector<Arrival>& arrivals) override;
  std::size_t write_some(std::span<const std::uint8_t> bytes) override;
  void wait_readable(int timeout_ms) override;
  const std::string& name() const override { return name_; }

 private:
  void check() const;  // throws SerialError once the port is gone
  std::string name_;
};

// Speaks to the board on the port the page opened until it is ready; `on_wait` shows progress
// and lets the browser run meanwhile. The error line names the port and what to do; the page's
// port is then released.
Result<std::unique_ptr<FirmataBoard>> connect_web_board(
    const std::string& settings_text, BusClock* bus_clock,
    const std::function<void(const std::string&)>& on_wait);

// The page's port is no longer used: closed, and the button offered again.
void release_web_board();

}  // namespace voltwise
