// The real parallel port through Linux ppdev (/dev/parportN). Each base address maps to one
// device, by the base address the kernel reports or by explicit settings; a device is opened
// and claimed on its first access. A base address that no device serves, while others do, is
// an empty bus, so the port key can step through all three addresses on a one-port machine.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/result.h"
#include "port/port.h"

namespace voltwise {

// The system calls ppdev needs, so that tests can stand in for the kernel.
class PpdevSystem {
 public:
  virtual ~PpdevSystem() = default;
  virtual int open_device(const std::string& path) = 0;                  // fd, or -1 with errno set
  virtual int ioctl_call(int fd, unsigned long request, void* arg) = 0;  // -1 with errno set
  virtual void close_device(int fd) = 0;
  // Base addresses the kernel reports, device path by base address.
  virtual std::map<int, std::string> discover() = 0;
};

// The ports the kernel reports under `parport_dir` (normally /proc/sys/dev/parport): each
// parportN folder's base-addr file gives the base address (its first number, in decimal) of the
// device /dev/parportN. Folders whose file cannot be read or holds no number are left out; when
// two report the same base address the lowest N serves it.
std::map<int, std::string> discover_ppdev_ports(const std::string& parport_dir);

std::unique_ptr<PpdevSystem> make_linux_ppdev_system(
    std::string parport_dir = "/proc/sys/dev/parport");

class PpdevPort : public Port {
 public:
  // explicit_map: base address -> device path; fills in or overrides what discovery finds.
  PpdevPort(PpdevSystem& system, std::map<int, std::string> explicit_map);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  std::uint8_t read(int address) override;               // throws PortError
  void write(int address, std::uint8_t value) override;  // throws PortError

 private:
  // fd; kNoDevice for a base address that no device serves while others do (reads give 0xFF
  // and writes go nowhere, as at an address with no card); throws when no device is known at
  // all or the device cannot be opened and claimed.
  int device_for(int base);
  static constexpr int kNoDevice = -1;

  PpdevSystem& system_;
  // Retries a call that a signal interrupted.
  int ioctl_retrying(int fd, unsigned long request, void* arg);
  [[noreturn]] void refuse_claim(int fd, const std::string& path, int error);

  std::map<int, std::string> map_;
  std::map<int, std::string> reported_;  // what discovery found, to tell "no port" from "busy"
  bool discovered_ = false;
  std::map<int, int> open_;  // base -> fd
  bool failed_ = false;
};

// "378=/dev/parport0,278=/dev/parport1" -> map; the error line names the bad part.
Result<std::map<int, std::string>> parse_ppdev_map(const std::string& text);

}  // namespace voltwise
