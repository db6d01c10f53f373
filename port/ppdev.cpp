/*
 * Maps I/O addresses onto /dev/parportN devices and carries reads and writes over as ioctl calls.
 * An access matches its address against the known bases, gets a descriptor from device_for, then
 * issues one status or data ioctl. The first access that needs a device runs discovery, merges it
 * into the explicit map, and opens and claims the device, whose descriptor is then kept until the
 * port is destroyed. System calls go through a PpdevSystem held by reference, which must outlive
 * the port. A failure sets a flag that makes later device lookups throw.
 */
#include "port/ppdev.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace voltwise {

namespace {

// 888 (0x378) gives "&H378"; device_for strips the first two characters to get the form
// VOLTWISE_PPDEV takes.
std::string hex_text(int base) {
  std::ostringstream s;
  s << "&H" << std::uppercase << std::hex << base;
  return s.str();
}

class LinuxPpdev : public PpdevSystem {
 public:
  explicit LinuxPpdev(std::string parport_dir) : parport_dir_(std::move(parport_dir)) {}
  int open_device(const std::string& path) override {
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  int ioctl_call(int fd, unsigned long request, void* arg) override {
    return ::ioctl(fd, request, arg);
  }
  void close_device(int fd) override { ::close(fd); }
  std::map<int, std::string> discover() override { return discover_ppdev_ports(parport_dir_); }

 private:
  std::string parport_dir_;
};

// "parport12" -> 12; anything else (the folder "parport" itself, "parportX") -> nothing.
std::optional<int> port_number(const std::string& name) {
  constexpr std::string_view kPrefix = "parport";
  // At most four digits may follow the prefix, so the number stays at or below 9999 and the sum
  // below cannot overflow.
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 4 ||
      name.compare(0, kPrefix.size(), kPrefix) != 0)
    return std::nullopt;
  int n = 0;
  for (std::size_t i = kPrefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The first number of a base-addr file ("888\t0\n": base, then the ECP address or 0).
std::optional<int> read_base_address(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  // An empty file fails here too, since getline then extracts nothing.
  if (!in || !std::getline(in, text)) return std::nullopt;
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long base = std::strtol(p, &end, 10);
  // Zero is refused as well as anything above 0xFFFF, the top of the 16-bit I/O port range.
  if (errno != 0 || base <= 0 || base > 0xFFFF) return std::nullopt;
  // The number must end at a blank or the end of the line: "888\t0" gives 888, "888x" gives
  // nothing.
  if (*end != '\0' && *end != ' ' && *end != '\t') return std::nullopt;
  return static_cast<int>(base);
}

}  // namespace

std::map<int, std::string> discover_ppdev_ports(const std::string& parport_dir) {
  namespace fs = std::filesystem;
  // A directory is listed in no fixed order, so the ports are sorted by number first; as integers,
  // 2 comes before 10.
  std::map<int, int> by_number;  // port number -> base address, in number order
  std::error_code ec;
  // The error_code forms do not throw: a missing folder ends the loop at once and gives an empty
  // map.
  for (fs::directory_iterator it(parport_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto n = port_number(it->path().filename().string());
    if (!n) continue;
    if (const auto base = read_base_address(it->path() / "base-addr")) by_number.emplace(*n, *base);
  }
  std::map<int, std::string> found;
  // emplace keeps the entry already there, so ascending order is what lets the lowest number win a
  // shared base.
  for (const auto& [n, base] : by_number) found.emplace(base, "/dev/parport" + std::to_string(n));
  return found;
}

std::unique_ptr<PpdevSystem> make_linux_ppdev_system(std::string parport_dir) {
  return std::make_unique<LinuxPpdev>(std::move(parport_dir));
}

PpdevPort::PpdevPort(PpdevSystem& system, std::map<int, std::string> explicit_map)
    : system_(system), map_(std::move(explicit_map)) {}

PpdevPort::~PpdevPort() {
  for (auto& [base, fd] : open_) {
    system_.ioctl_call(fd, PPRELEASE, nullptr);
    system_.close_device(fd);
  }
}

// Only EINTR is retried; after any other failure errno is left for the caller to report.
int PpdevPort::ioctl_retrying(int fd, unsigned long request, void* arg) {
  int r = 0;
  do {
    r = system_.ioctl_call(fd, request, arg);
  } while (r != 0 && errno == EINTR);
  return r;
}

// The error comes in as a value because closing the device may change errno. The descriptor is not
// in open_ yet, so it must be closed here or it would leak.
void PpdevPort::refuse_claim(int fd, const std::string& path, int error) {
  system_.close_device(fd);
  failed_ = true;
  bool reported = false;
  // Compared by path, not base, because an explicit setting may put a reported device under a
  // different base.
  for (const auto& [b, p] : reported_) reported = reported || p == path;
  // With exclusive access asked for, the kernel answers ENXIO both when another driver holds the
  // port and when the device has no port behind it; only the second is missing from /proc.
  if (error == ENXIO && !reported)
    throw PortError(path +
                    ": no parallel port behind this device (the kernel reports none for "
                    "it; name another device with VOLTWISE_PPDEV=378=/dev/parportN)");
  if (error == ENXIO || error == EBUSY || error == EAGAIN)
    throw PortError(path +
                    ": the port is held by another driver or program (free it with "
                    "'sudo rmmod lp' if the printer driver has it, or close the other "
                    "program using the port)");
  throw PortError(path + ": cannot claim the port: " + std::strerror(error));
}

int PpdevPort::device_for(int base) {
  // Tested before the open descriptors, so one failure also stops access to bases that were
  // working.
  if (failed_) throw PortError("parallel port: no access after an earlier failure");
  if (auto it = open_.find(base); it != open_.end()) return it->second;
  if (!discovered_) {
    // Runs once per port object; a driver loaded later is not noticed.
    reported_ = system_.discover();
    for (auto& [b, path] : reported_) map_.emplace(b, path);  // explicit entries win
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
  int fd = -1;
  do {
    fd = system_.open_device(path);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Saved at once, since building the message may change errno.
    const int e = errno;
    failed_ = true;
    if (e == EACCES || e == EPERM)
      throw PortError(path +
                      ": permission denied (add your user to group lp with "
                      "'sudo adduser $USER lp', then log in again)");
    if (e == ENOENT || e == ENODEV || e == ENXIO)
      throw PortError(path + ": no such device (load the driver with 'sudo modprobe ppdev')");
    throw PortError(path + ": cannot open: " + std::strerror(e));
  }
  // Exclusive access: without it a claim waits for as long as another user holds the port.
  if (system_.ioctl_call(fd, PPEXCL, nullptr) != 0) refuse_claim(fd, path, errno);
  if (ioctl_retrying(fd, PPCLAIM, nullptr) != 0) refuse_claim(fd, path, errno);
  int mode = IEEE1284_MODE_COMPAT;
  ioctl_retrying(fd, PPSETMODE, &mode);
  // Stored only after the claim succeeded, so the destructor releases only ports that were
  // claimed.
  open_.emplace(base, fd);
  return fd;
}

std::uint8_t PpdevPort::read(int address) {
  for (int base : kPortBases) {
    // The status register sits one above the base: 0x379 for 0x378. Any other address, the data
    // register included, reads 0xFF without touching a device.
    if (address == base + 1) {
      const int fd = device_for(base);
      if (fd == kNoDevice) return 0xFF;
      unsigned char status = 0;
      if (ioctl_retrying(fd, PPRSTATUS, &status) != 0) {
        failed_ = true;
        throw PortError(map_[base] +
                        ": reading the status register failed: " + std::strerror(errno));
      }
      return status;
    }
  }
  return 0xFF;
}

void PpdevPort::write(int address, std::uint8_t value) {
  for (int base : kPortBases) {
    // Only the data register is written; a write to any other address is dropped silently.
    if (address == base) {
      const int fd = device_for(base);
      if (fd == kNoDevice) return;
      unsigned char data = value;
      if (ioctl_retrying(fd, PPWDATA, &data) != 0) {
        failed_ = true;
        throw PortError(map_[base] + ": writing the data register failed: " + std::strerror(errno));
      }
      return;
    }
  }
}

Result<std::map<int, std::string>> parse_ppdev_map(const std::string& text) {
  std::map<int, std::string> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    // Stray commas are harmless, and an empty text gives an empty map.
    if (part.empty()) continue;
    const auto eq = part.find('=');
    char* end = nullptr;
    // Split at the first '=', so a device path may itself contain one.
    const std::string hex = eq == std::string::npos ? "" : part.substr(0, eq);
    const long base = std::strtol(hex.c_str(), &end, 16);
    // The size test catches a missing device: in "378=" the '=' is at 3 and the size is 4.
    if (eq == std::string::npos || hex.empty() || *end != '\0' || part.size() == eq + 1 ||
        (base != 0x378 && base != 0x278 && base != 0x3BC))
      return fail("VOLTWISE_PPDEV: \"" + part + "\" is not BASE=DEVICE with BASE 378, 278 or 3BC");
    // Keyed by value, not spelling, so "3bc" and "3BC" count as the same base.
    if (!out.emplace(static_cast<int>(base), part.substr(eq + 1)).second)
      return fail("VOLTWISE_PPDEV: " + hex + " is given twice");
  }
  return out;
}

}  // namespace voltwise
