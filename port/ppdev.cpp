#include "port/ppdev.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace voltwise {

namespace {

std::string hex_text(int base) {
  std::ostringstream s;
  s << "&H" << std::uppercase << std::hex << base;
  return s.str();
}

class LinuxPpdev : public PpdevSystem {
 public:
  int open_device(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); }
  int ioctl_call(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
  void close_device(int fd) override { ::close(fd); }
  std::map<int, std::string> discover() override {
    std::map<int, std::string> found;
    glob_t g{};
    if (::glob("/proc/sys/dev/parport/parport*/base-addr", 0, nullptr, &g) == 0) {
      for (std::size_t i = 0; i < g.gl_pathc; ++i) {
        const std::string path = g.gl_pathv[i];
        std::ifstream in(path);
        int base = 0;
        if (!(in >> base)) continue;
        // /proc/sys/dev/parport/parportN/base-addr -> /dev/parportN
        const auto start = path.find("parport", 14);
        const auto slash = path.find('/', start);
        if (start == std::string::npos || slash == std::string::npos) continue;
        found.emplace(base, "/dev/" + path.substr(start, slash - start));
      }
    }
    ::globfree(&g);
    return found;
  }
};

}  // namespace

std::unique_ptr<PpdevSystem> make_linux_ppdev_system() { return std::make_unique<LinuxPpdev>(); }

PpdevPort::PpdevPort(PpdevSystem& system, std::map<int, std::string> explicit_map)
    : system_(system), map_(std::move(explicit_map)) {}

PpdevPort::~PpdevPort() {
  for (auto& [base, fd] : open_) {
    system_.ioctl_call(fd, PPRELEASE, nullptr);
    system_.close_device(fd);
  }
}

int PpdevPort::device_for(int base) {
  if (failed_) throw PortError("parallel port: no access after an earlier failure");
  if (auto it = open_.find(base); it != open_.end()) return it->second;
  if (!discovered_) {
    for (auto& [b, path] : system_.discover()) map_.emplace(b, path);  // explicit entries win
    discovered_ = true;
  }
  const auto m = map_.find(base);
  if (m == map_.end() && !map_.empty()) return kNoDevice;  // like an address with no card
  if (m == map_.end()) {
    failed_ = true;
    throw PortError("parallel port " + hex_text(base) +
                    ": no /dev/parportN reports this base address (load the driver with "
                    "'sudo modprobe parport_pc ppdev', or name the device with VOLTWISE_PPDEV=" +
                    hex_text(base).substr(2) + "=/dev/parport0)");
  }
  const std::string& path = m->second;
  const int fd = system_.open_device(path);
  if (fd < 0) {
    const int e = errno;
    failed_ = true;
    if (e == EACCES || e == EPERM)
      throw PortError(path + ": permission denied (add your user to group lp with "
                             "'sudo adduser $USER lp', then log in again)");
    if (e == ENOENT || e == ENODEV || e == ENXIO)
      throw PortError(path + ": no such device (load the driver with 'sudo modprobe ppdev')");
    throw PortError(path + ": cannot open: " + std::strerror(e));
  }
  if (system_.ioctl_call(fd, PPCLAIM, nullptr) != 0) {
    const int e = errno;
    system_.close_device(fd);
    failed_ = true;
    if (e == EBUSY || e == EAGAIN)
      throw PortError(path + ": the port is held by another driver, usually the printer driver lp "
                             "(free it with 'sudo rmmod lp')");
    throw PortError(path + ": cannot claim the port: " + std::strerror(e));
  }
  int mode = IEEE1284_MODE_COMPAT;
  system_.ioctl_call(fd, PPSETMODE, &mode);
  open_.emplace(base, fd);
  return fd;
}

std::uint8_t PpdevPort::read(int address) {
  for (int base : kPortBases) {
    if (address == base + 1) {
      const int fd = device_for(base);
      if (fd == kNoDevice) return 0xFF;
      unsigned char status = 0;
      if (system_.ioctl_call(fd, PPRSTATUS, &status) != 0) {
        failed_ = true;
        throw PortError(map_[base] + ": reading the status register failed: " + std::strerror(errno));
      }
      return status;
    }
  }
  return 0xFF;
}

void PpdevPort::write(int address, std::uint8_t value) {
  for (int base : kPortBases) {
    if (address == base) {
      const int fd = device_for(base);
      if (fd == kNoDevice) return;
      unsigned char data = value;
      if (system_.ioctl_call(fd, PPWDATA, &data) != 0) {
        failed_ = true;
        throw PortError(map_[base] + ": writing the data register failed: " + std::strerror(errno));
      }
      return;
    }
  }
}

std::optional<std::map<int, std::string>> parse_ppdev_map(const std::string& text, std::string& error) {
  std::map<int, std::string> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (part.empty()) continue;
    const auto eq = part.find('=');
    char* end = nullptr;
    const std::string hex = eq == std::string::npos ? "" : part.substr(0, eq);
    const long base = std::strtol(hex.c_str(), &end, 16);
    if (eq == std::string::npos || hex.empty() || *end != '\0' || part.size() == eq + 1 ||
        (base != 0x378 && base != 0x278 && base != 0x3BC)) {
      error = "VOLTWISE_PPDEV: \"" + part + "\" is not BASE=DEVICE with BASE 378, 278 or 3BC";
      return std::nullopt;
    }
    out[static_cast<int>(base)] = part.substr(eq + 1);
  }
  return out;
}

}  // namespace voltwise
