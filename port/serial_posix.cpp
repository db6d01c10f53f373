#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "common/posix_handles.h"
#include "port/serial.h"

namespace voltwise {

std::span<const int> serial_speeds() {
  static constexpr int kSpeeds[] = {9600,   19200,  38400,  57600,   115200, 230400,
                                    460800, 500000, 921600, 1000000, 2000000};
  return kSpeeds;
}

namespace {

std::optional<speed_t> speed_for(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 2000000: return B2000000;
    default: return std::nullopt;
  }
}

class PosixSerial : public SerialLink {
 public:
  // `found`: the terminal's settings before the link set its own, given back at close.
  PosixSerial(std::string path, int fd, const termios& found)
      : path_(std::move(path)), fd_(fd), found_(found) {}
  ~PosixSerial() override {
    // Let the last bytes (the outputs written 0 on the way out) leave, but never wait long on
    // a device that has stopped taking them. What the kernel has taken may still be on its way
    // through a USB adapter or a pseudo-terminal's reader, so the link is kept a moment longer.
    for (int i = 0; i < 50 && !gone_; ++i) {
      int queued = 0;
      if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued <= 0) break;
      ::usleep(4000);
    }
    if (!gone_ && std::chrono::steady_clock::now() - last_write_ < kLinger)
      std::this_thread::sleep_until(last_write_ + kLinger);
    // A terminal named as the board (or a device another program uses next) is left as it was
    // found, not raw. TCSANOW: what is still queued has had its chance above.
    ::tcsetattr(fd_.get(), TCSANOW, &found_);
  }
  PosixSerial(const PosixSerial&) = delete;
  PosixSerial& operator=(const PosixSerial&) = delete;

  void read_available(std::vector<std::uint8_t>& into) override {
    std::uint8_t buf[512];
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
      if (n > 0) {
        into.insert(into.end(), buf, buf + n);
        if (static_cast<std::size_t>(n) < sizeof buf) return;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      gone(n == 0 ? "the device hung up" : std::strerror(errno));
    }
  }

  std::size_t write_some(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        last_write_ = std::chrono::steady_clock::now();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      gone(std::strerror(errno));
    }
    return done;
  }

  void wait_readable(int timeout_ms) override {
    pollfd p{fd_.get(), POLLIN, 0};
    ::poll(&p, 1, timeout_ms);
  }

  const std::string& name() const override { return path_; }

 private:
  [[noreturn]] void gone(const std::string& why) {
    gone_ = true;
    throw SerialError(path_ + ": the board went away (" + why +
                      "): check its USB cable, plug it in again and restart");
  }

  static constexpr auto kLinger = std::chrono::milliseconds(100);
  std::string path_;
  UniqueFd fd_;  // closed after the destructor gives the settings back
  termios found_;
  bool gone_ = false;
  std::chrono::steady_clock::time_point last_write_{};
};

// "ttyACM10" sorts after "ttyACM9".
bool device_order(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    std::size_t i = s.size();
    while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
    const std::string digits = s.substr(i);
    return std::pair{s.substr(0, i), digits.empty() ? -1L : std::stol(digits.substr(0, 9))};
  };
  return split(a) < split(b);
}

}  // namespace

Result<std::unique_ptr<SerialLink>> open_serial_device(const std::string& path, int baud) {
  const auto speed = speed_for(baud);
  if (!speed)
    return fail(path + ": " + std::to_string(baud) +
                " baud is not a serial speed this system sets");
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    const int e = errno;
    if (e == EACCES || e == EPERM)
      return fail(path +
                  ": permission denied (add your user to group dialout with "
                  "'sudo adduser $USER dialout', then log in again)");
    if (e == ENOENT || e == ENODEV || e == ENXIO)
      return fail(path +
                  ": no such device (plug the board in, or name its device with "
                  "VOLTWISE_FIRMATA=/dev/ttyACM0)");
    if (e == EBUSY)
      return fail(path +
                  ": the device is in use by another program (close the Arduino IDE's "
                  "serial monitor, say)");
    return fail(path + ": cannot open: " + std::strerror(e));
  }
  termios found{};
  if (::tcgetattr(fd.get(), &found) != 0)
    return fail(path + ": is not a serial device (" + std::strerror(errno) + ")");
  termios t = found;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data is EAGAIN, and 0 means the device hung up
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, *speed);
  ::cfsetospeed(&t, *speed);
  if (::tcsetattr(fd.get(), TCSANOW, &t) != 0) {
    const int e = errno;
    ::tcsetattr(fd.get(), TCSANOW, &found);
    return fail(path + ": cannot set " + std::to_string(baud) + " baud: " + std::strerror(e));
  }
  ::tcflush(fd.get(), TCIOFLUSH);  // nothing left over from before the board was opened
  return std::unique_ptr<SerialLink>(std::make_unique<PosixSerial>(path, fd.release(), found));
}

std::vector<std::string> serial_device_candidates(const std::string& dev_root) {
  std::vector<std::string> acm, usb;
  if (const UniqueDir d(::opendir(dev_root.c_str())); d) {
    while (const dirent* e = ::readdir(d.get())) {
      const std::string name = e->d_name;
      if (name.rfind("ttyACM", 0) == 0 && name.size() > 6) acm.push_back(name);
      if (name.rfind("ttyUSB", 0) == 0 && name.size() > 6) usb.push_back(name);
    }
  }
  std::sort(acm.begin(), acm.end(), device_order);
  std::sort(usb.begin(), usb.end(), device_order);
  std::vector<std::string> out;
  const std::string root = dev_root.empty() || dev_root.back() == '/' ? dev_root : dev_root + "/";
  for (const auto& n : acm) out.push_back(root + n);
  for (const auto& n : usb) out.push_back(root + n);
  return out;
}

}  // namespace voltwise
